#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

#include "platform/locked_file.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/platform/case_name.h"
#include "tests/unit/platform/scoped_env.h"

namespace devbench::platform {
namespace {

using test::ReadFileBytes;
using test::ScopedEnv;
using test::TempDir;
using test::WriteFileBytes;

// Polls until `done` holds; false when it still does not after a generous while. Only guards
// against a hang: nothing here measures how long the wait took.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// Children of this process that ended and were never waited for.
int ZombieChildren() {
  int zombies = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat_file(entry.path() / "stat");
    std::string stat;
    if (!std::getline(stat_file, stat)) continue;
    // "pid (comm) state ppid ...": comm may hold anything, so read from its closing bracket.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && state == 'Z' &&
        parent == getpid()) {
      ++zombies;
    }
  }
  return zombies;
}

class ProcessTest : public ::testing::Test {
 protected:
  std::filesystem::path Script(const std::string& name, const std::string& body, mode_t mode) {
    const auto path = dir_ / name;
    WriteFileBytes(path, body);
    chmod(path.c_str(), mode);
    return path;
  }
  // A script that writes each argument in brackets to `out_`.
  std::string Recorder(bool shebang = true) const {
    return std::string(shebang ? "#!/bin/sh\n" : "") +
           "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + out_.string() + "'\n";
  }

  // A script that waits until `go_` exists, then writes its session id to `out_`. It gives up
  // after a while rather than hang the test.
  std::filesystem::path WaitingScript() {
    return Script("waiting.sh",
                  "i=0\nwhile [ ! -e '" + go_.string() +
                      "' ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done\n"
                      "cut -d' ' -f6 /proc/$$/stat > '" +
                      out_.string() + ".tmp'\nmv '" + out_.string() + ".tmp' '" + out_.string() +
                      "'\n",
                  0644);
  }

  TempDir dir_;
  std::filesystem::path out_ = dir_ / "out.txt";
  std::filesystem::path go_ = dir_ / "go";
};

struct ParamsCase {
  const char* name;
  std::string params;
  std::string recorded;
  friend void PrintTo(const ParamsCase& c, std::ostream* os) { *os << c.name; }
};

const ParamsCase kParamsCases[] = {
    {"none", "", ""},
    {"only blanks", "   \t ", ""},
    {"one", "-hide", "[-hide]\n"},
    {"runs of blanks make no empty arguments", "  a   b\tc  ", "[a]\n[b]\n[c]\n"},
    {"backslashes stay", "/update C:\\sdk\\", "[/update]\n[C:\\sdk\\]\n"},
    {"quotes are not interpreted", "\"a b\"", "[\"a]\n[b\"]\n"},
};

class ProcessParamsTest : public ProcessTest, public ::testing::WithParamInterface<ParamsCase> {};

TEST_P(ProcessParamsTest, SplitsParametersAtBlanks) {
  const auto program = Script("record.sh", Recorder(), 0755);
  EXPECT_EQ(RunProgramAndWait(program, GetParam().params), 0);
  EXPECT_EQ(ReadFileBytes(out_), GetParam().recorded);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcessParamsTest, ::testing::ValuesIn(kParamsCases),
                         test::CaseName());

struct ProgramKindCase {
  const char* name;
  bool shebang;
  mode_t mode;
  friend void PrintTo(const ProgramKindCase& c, std::ostream* os) { *os << c.name; }
};

const ProgramKindCase kProgramKinds[] = {
    {"script with run bit", true, 0755},
    {"script without run bit", true, 0644},
    {"run bit but no interpreter line", false, 0755},
    {"neither", false, 0644},
};

class ProgramKindTest : public ProcessTest,
                        public ::testing::WithParamInterface<ProgramKindCase> {};

TEST_P(ProgramKindTest, RunsTheProgram) {
  const auto program = Script("record", Recorder(GetParam().shebang), GetParam().mode);
  EXPECT_EQ(RunProgramAndWait(program, "one  two"), 0);
  EXPECT_EQ(ReadFileBytes(out_), "[one]\n[two]\n");
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProgramKindTest, ::testing::ValuesIn(kProgramKinds),
                         test::CaseName());

TEST_F(ProcessTest, ReportsTheExitStatus) {
  EXPECT_EQ(RunProgramAndWait(Script("three.sh", "exit 3\n", 0644), ""), 3);
}

TEST_F(ProcessTest, ProgramKilledBySignalHasNoStatus) {
  EXPECT_EQ(RunProgramAndWait(Script("killed.sh", "kill -KILL $$\n", 0644), ""), std::nullopt);
}

TEST_F(ProcessTest, MissingProgramOrFolderIsNotStarted) {
  EXPECT_EQ(RunProgramAndWait(dir_ / "absent", ""), std::nullopt);
  EXPECT_EQ(RunProgramAndWait(dir_.path(), ""), std::nullopt);
  EXPECT_FALSE(StartProgram(dir_ / "absent", ""));
  EXPECT_FALSE(StartProgram(dir_.path(), ""));
}

TEST_F(ProcessTest, ChildInheritsNoDescriptors) {
  // One descriptor opened carelessly, without close-on-exec, and our lock file.
  const auto careless = dir_ / "careless.txt";
  const int fd = open(careless.c_str(), O_CREAT | O_RDWR, 0644);
  ASSERT_GE(fd, 0);
  LockedFile lock;
  ASSERT_TRUE(lock.Open(dir_ / "instance.lock"));
  const auto program = Script("fds.sh", "ls -l /proc/$$/fd/ > '" + out_.string() + "'\n", 0644);
  EXPECT_EQ(RunProgramAndWait(program, ""), 0);
  close(fd);
  const std::string open_files = ReadFileBytes(out_);
  EXPECT_EQ(open_files.find("careless.txt"), std::string::npos) << open_files;
  EXPECT_EQ(open_files.find("instance.lock"), std::string::npos) << open_files;
}

TEST_F(ProcessTest, ChildStartsWithDefaultSignalHandling) {
  // Network libraries ignore SIGPIPE; a started script must not inherit that, nor our mask.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  sigset_t blocked, old_mask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &blocked, &old_mask);
  const auto program =
      // Read by the shell itself: while it waits for a command of its own, it blocks signals.
      Script("signals.sh",
             "while read -r name value; do case $name in SigBlk:|SigIgn:) echo \"$name $value\";; "
             "esac; done < /proc/$$/status > '" +
                 out_.string() + "'\n",
             0644);
  const auto status = RunProgramAndWait(program, "");
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  sigaction(SIGPIPE, &previous, nullptr);
  ASSERT_EQ(status, 0);
  unsigned long long blocked_mask = ~0ull;
  unsigned long long ignored_mask = ~0ull;
  ASSERT_EQ(std::sscanf(ReadFileBytes(out_).c_str(), "SigBlk: %llx SigIgn: %llx", &blocked_mask,
                        &ignored_mask),
            2);
  EXPECT_EQ(blocked_mask, 0u);
  // Only the standard signals: glibc's spawn leaves its two internal real-time signals ignored.
  EXPECT_EQ(ignored_mask & 0x7fffffffu, 0u);
}

TEST_F(ProcessTest, AWaitEndsWithTheProgramsExitStatus) {
  struct Case {
    const char* script;
    ProgramWait::End end;
    int exitCode;
  } cases[] = {
      {"exit 0\n", ProgramWait::End::Exited, 0},
      {"sleep 0.2; exit 5\n", ProgramWait::End::Exited, 5},
      {"kill -KILL $$\n", ProgramWait::End::NoStatus, 0},
  };
  const std::atomic<bool> never{false};
  for (const Case& c : cases) {
    const ProgramWait wait =
        RunProgramUnlessAbandoned(Script("end.sh", c.script, 0644), "", &never);
    EXPECT_EQ(wait.end, c.end) << c.script;
    EXPECT_EQ(wait.exitCode, c.exitCode) << c.script;
  }
  EXPECT_EQ(RunProgramUnlessAbandoned(dir_ / "absent", "", nullptr).end,
            ProgramWait::End::NotStarted);
}

// Started without a wait, or waited for until the wait was abandoned: either way the program
// runs on in a session of its own (it outlives us, and Ctrl+C at our terminal spares it), and
// its end leaves no zombie.
TEST_F(ProcessTest, ProgramsNobodyWaitsForRunOnDetachedAndAreReaped) {
  const std::atomic<bool> abandon{true};
  const std::pair<const char*, std::function<bool(const std::filesystem::path&)>> starts[] = {
      {"started", [](const auto& program) { return StartProgram(program, ""); }},
      {"wait abandoned",
       [&abandon](const auto& program) {
         return RunProgramUnlessAbandoned(program, "", &abandon).end == ProgramWait::End::Abandoned;
       }},
  };
  for (const auto& [name, start] : starts) {
    std::filesystem::remove(go_);
    std::filesystem::remove(out_);
    // The script waits for the test, so the start returning proves nobody waited.
    ASSERT_TRUE(start(WaitingScript())) << name;
    EXPECT_FALSE(std::filesystem::exists(out_)) << name;
    WriteFileBytes(go_, "");
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(out_); })) << name;
    EXPECT_NE(std::stol(ReadFileBytes(out_)), static_cast<long>(getsid(0))) << name;
    EXPECT_TRUE(WaitFor([] { return ZombieChildren() == 0; })) << name;
  }
}

// A Windows program in the SDK is handed to Wine where Wine is installed, and reported where not.
TEST_F(ProcessTest, WindowsProgramsStartThroughWine) {
  const ScopedEnv path("PATH", (dir_ / "bin").string());
  const auto tool = dir_ / "my tools" / "protect.exe";
  WriteFileBytes(tool, std::string("MZ\x90\0", 4) + "not a Linux program");
  EXPECT_EQ(StartTool(tool, "/quiet"), ToolStart::kNeedsWine);

  std::filesystem::create_directory(dir_ / "bin");
  Script("bin/wine", Recorder(), 0755);
  ASSERT_EQ(StartTool(tool, "/quiet"), ToolStart::kStarted);
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(out_); }));
  EXPECT_TRUE(WaitFor([&] { return ReadFileBytes(out_) == "[" + tool.string() + "]\n[/quiet]\n"; }))
      << ReadFileBytes(out_);

  // Anything else starts as it is, Wine or not.
  const auto script = Script("native.sh", Recorder(), 0755);
  std::filesystem::remove(out_);
  EXPECT_EQ(StartTool(script, "a"), ToolStart::kStarted);
  EXPECT_TRUE(WaitFor([&] { return ReadFileBytes(out_) == "[a]\n"; }));
  EXPECT_TRUE(WaitFor([] { return ZombieChildren() == 0; }));
}

// The SDK's uninstaller, setup and marked files are Windows programs that an update waits for:
// Wine runs them with their arguments and its exit status is theirs; without Wine none is
// started, and the shell, which would run the lines after the image, never sees one.
TEST_F(ProcessTest, WaitedForWindowsProgramsRunThroughWineOrNotAtAll) {
  const ScopedEnv path("PATH", (dir_ / "bin").string());
  const auto shellRan = dir_ / "shell-ran";
  const auto setup = dir_ / "my sdk" / "setup.exe";
  WriteFileBytes(setup, std::string("MZ\x90\0", 4) + "\ntouch '" + shellRan.string() + "'\n");
  chmod(setup.c_str(), 0755);

  EXPECT_EQ(RunProgramUnlessAbandoned(setup, "/S", nullptr).end, ProgramWait::End::NeedsWine);
  EXPECT_EQ(RunProgramAndWait(setup, "/S"), std::nullopt);
  EXPECT_FALSE(StartProgram(setup, "/S"));
  EXPECT_FALSE(std::filesystem::exists(shellRan)) << "handed to the shell";

  std::filesystem::create_directory(dir_ / "bin");
  Script("bin/wine", Recorder() + "exit 3\n", 0755);
  const ProgramWait wait = RunProgramUnlessAbandoned(setup, "/DeveloperID=42  /S", nullptr);
  EXPECT_EQ(wait.end, ProgramWait::End::Exited);
  EXPECT_EQ(wait.exitCode, 3);
  EXPECT_TRUE(wait.throughWine);
  EXPECT_EQ(ReadFileBytes(out_), "[" + setup.string() + "]\n[/DeveloperID=42]\n[/S]\n");
  EXPECT_FALSE(std::filesystem::exists(shellRan));

  // A native program runs as it is, Wine or not.
  const ProgramWait native =
      RunProgramUnlessAbandoned(Script("native.sh", "exit 4\n", 0755), "", nullptr);
  EXPECT_EQ(native.exitCode, 4);
  EXPECT_FALSE(native.throughWine);
}

class OpenWithDesktopTest : public ProcessTest {
 protected:
  void InstallFakeXdgOpen(int exit_code) {
    std::filesystem::create_directory(dir_ / "bin");
    Script("bin/xdg-open", Recorder() + "exit " + std::to_string(exit_code) + "\n", 0755);
  }
  ScopedEnv path_{"PATH", (dir_ / "bin").string()};
};

TEST_F(OpenWithDesktopTest, PassesTheTargetWholeAndSucceedsOnExitZero) {
  InstallFakeXdgOpen(0);
  EXPECT_TRUE(OpenWithDesktop("/opt/my docs/api.chm"));
  EXPECT_EQ(ReadFileBytes(out_), "[/opt/my docs/api.chm]\n");
}

TEST_F(OpenWithDesktopTest, FailsWhenTheHandlerFails) {
  InstallFakeXdgOpen(4);
  EXPECT_FALSE(OpenWithDesktop("https://example.invalid/"));
}

TEST_F(OpenWithDesktopTest, FailsWithoutHandler) { EXPECT_FALSE(OpenWithDesktop("/tmp")); }

}  // namespace
}  // namespace devbench::platform
