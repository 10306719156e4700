/*
 * End-to-end tests of how the program starts. They cover which windows and tray icon a set of
 * switches shows, how a second start hands over to the running instance, and the runtime-updater
 * request on the instance socket. They also cover the three-word copy-and-launch mode, the answers
 * given without a display, and the crash report left by a worker thread. Each test starts the real
 * program through the fixture and judges it only from outside: by its exit status, its visible
 * windows, the files it writes, and the log and runtime folders.
 */
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <iterator>
#include <regex>
#include <sstream>

#include "platform/single_instance.h"
#include "tests/e2e/devbench_fixture.h"

namespace devbench::test {
namespace {

// Standard base64 with '=' padding, so a path with spaces survives the program's split at spaces
// as one word. For example, "ab" gives the group 0x616200, whose six-bit pieces 24, 22 and 8 read
// "YWI", and the missing third byte adds "=".
std::string Base64(const std::string& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      // With n input bytes in a group, the first n+1 output characters carry bits and the rest of
      // the four are padding.
      text += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
    }
  }
  return text;
}

bool ExitedWith(const std::optional<int>& status, int code) {
  // A nullopt status, meaning the program still runs, counts as no match, and so does an end by
  // signal.
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

// What a start shows, by its arguments (each one argv entry; the program joins them with spaces
// and splits the text at spaces again).
struct SwitchCase {
  const char* name;
  std::vector<std::string> args;
  // Whether the main window should end up visible, and whether a modal message comes first instead
  // of readiness.
  bool mainWindow;
  bool messageBox;
};

void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }

const SwitchCase kSwitchCases[] = {
    {"NoWords", {}, true, false},
    {"Hide", {"-hide"}, false, false},
    {"HideAmidRunsOfSpaces", {"   -hide  "}, false, false},
    {"HideInUpperCaseIsNoSwitch", {"-HIDE"}, true, false},
    {"QuotedHideIsNoSwitch", {"\"-hide\""}, true, false},
    {"HideWithUpdateShowsOnlyTheMessage", {"-hide", "/update"}, false, true},
    {"ImportShowsTheMessageFirst", {"/import"}, false, true},
};

class StartSwitchTest : public DevbenchE2eTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(StartSwitchTest, ShowsWhatTheSwitchesAskFor) {
  const SwitchCase& c = GetParam();
  StartDisplay();
  const auto app = StartDevbench(c.args);
  if (c.messageBox) {
    // The message is modal and comes before the main window.
    EXPECT_TRUE(WaitUntil([this] { return !VisibleWindows("^提示$").empty(); }, kTimeout));
  } else {
    ASSERT_TRUE(WaitUntilReady());
  }
  // Every case gets a tray icon, including those that only show a message.
  EXPECT_TRUE(WaitUntil([this] { return !TrayIconWindow().empty(); }, kTimeout));
  if (c.mainWindow) {
    EXPECT_TRUE(WaitUntil([this] { return MainWindowVisible(); }, kTimeout));
  } else {
    // Checked once without waiting: a hidden start must not show the window by the time it is
    // ready.
    EXPECT_FALSE(MainWindowVisible());
  }
}

INSTANTIATE_TEST_SUITE_P(Switches, StartSwitchTest, ::testing::ValuesIn(kSwitchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The hand-over works with and without a tray host: it goes through the listener, not the tray.
class SecondStartTest : public DevbenchE2eTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SecondStartTest, ShowsTheRunningInstancesWindowAndEnds) {
  StartDisplay(GetParam());
  const auto first = StartDevbench({"-hide"});
  ASSERT_TRUE(WaitUntilReady());
  EXPECT_FALSE(MainWindowVisible());

  const auto second = StartDevbench({});
  // The second start ends with 0 after handing over, and only then is the first instance expected
  // to show its window.
  EXPECT_TRUE(ExitedWith(second->Wait(kTimeout), 0));
  EXPECT_TRUE(WaitUntil([this] { return MainWindowVisible(); }, kTimeout));
  // A zero timeout returns nullopt only while the first process still runs.
  EXPECT_FALSE(first->Wait(std::chrono::milliseconds(0))) << "the first instance ended";
  // Exactly one main window shows that the second start did not open a window of its own.
  EXPECT_EQ(VisibleWindows("^开发者工具盒$").size(), 1u);

  // Only the first wrote its start line: the second handed over before the program was loaded.
  std::size_t startLines = 0;
  for (const auto& entry : std::filesystem::directory_iterator(LogFolder())) {
    std::istringstream log(ReadFileBytes(entry.path()));
    for (std::string line; std::getline(log, line);) {
      // A start line ends in a row of 96 asterisks; getline leaves the carriage return of the
      // log's CRLF line endings on the line.
      if (line.ends_with(std::string(96, '*') + "\r")) ++startLines;
    }
  }
  EXPECT_EQ(startLines, 1u);
}

INSTANTIATE_TEST_SUITE_P(TrayHost, SecondStartTest, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "WithTrayHost" : "WithoutTrayHost");
});

TEST_F(DevbenchE2eTest, RuntimeUpdaterMessageStartsTheUpdaterBesideTheProgram) {
  // A copy of the program, so that the updater can lie beside it; the launcher finds its module
  // in ../lib/devbench.
  const std::filesystem::path folder = root_ / "program/bin";
  const std::filesystem::path record = root_ / "updater.log";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(executable_, folder / "devbench");
  std::filesystem::create_directories(root_ / "program/lib/devbench");
  std::filesystem::create_symlink(DEVBENCH_FRAME_MODULE,
                                  root_ / "program/lib/devbench/devbench-frame.so");
  // From here StartDevbench runs the copy from inside program/bin, so the updater script lies next
  // to it.
  executable_ = folder / "devbench";
  // A shell script under the updater's name appends its argument count on each run.
  WriteFileBytes(folder / "vqclient_updater.exe",
                 "#!/bin/sh\necho \"started $#\" >> '" + record.string() + "'\n");
  std::filesystem::permissions(folder / "vqclient_updater.exe", std::filesystem::perms::owner_all);

  StartDisplay(false);
  const auto app = StartDevbench({"-hide"});
  ASSERT_TRUE(WaitUntilReady());
  const std::filesystem::path socket = runtimeFolder_ / "TARNDEVBENCHMAINFRAME";
  // An unknown request is still delivered; the exact record checked below shows that it started no
  // updater.
  EXPECT_TRUE(platform::SendToRunningInstance(socket, "no-such-request", kTimeout));
  EXPECT_TRUE(platform::SendToRunningInstance(socket, "start-runtime-updater", kTimeout));
  // Exactly one line: the updater was started once, with no arguments.
  EXPECT_TRUE(WaitUntil([&] { return ReadFileBytes(record) == "started 0\n"; }, kTimeout))
      << ReadFileBytes(record);
  EXPECT_FALSE(MainWindowVisible());
  EXPECT_FALSE(app->Wait(std::chrono::milliseconds(0))) << "ended";
}

// Three words: copy, start, end; no display, lock, log or configuration is touched.
struct ReplaceCase {
  const char* name;
  bool oldTargetExists;
};

void PrintTo(const ReplaceCase& c, std::ostream* out) { *out << c.name; }

const ReplaceCase kReplaceCases[] = {{"IntoNewFolders", false}, {"OverTheOldFile", true}};

class ReplaceAndLaunchTest : public DevbenchE2eTest,
                             public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplaceAndLaunchTest, CopiesTheSourceOverTheTargetAndStartsIt) {
  const std::filesystem::path record = root_ / "calls.log";
  const std::filesystem::path source = root_ / "download" / "tool.sh";
  const std::filesystem::path target = root_ / "install dir" / "bin" / "tool.sh";
  const std::string script = "#!/bin/sh\necho \"$0 $*\" >> '" + record.string() + "'\n";
  WriteFileBytes(source, script);
  std::filesystem::permissions(source, std::filesystem::perms::owner_all);
  if (GetParam().oldTargetExists) WriteFileBytes(target, "old version");

  // Target and source are base64-encoded, so the space in "install dir" cannot split them into
  // separate words.
  const auto app = StartDevbench({"/S", Base64(target.string()), Base64(source.string())});
  EXPECT_TRUE(ExitedWith(app->Wait(kTimeout), 0));
  EXPECT_EQ(ReadFileBytes(target), script);
  ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(record).ends_with("\n"); }, kTimeout));
  // The script logs $0 and its arguments, so this line proves it ran from the target path and was
  // given /S.
  EXPECT_EQ(ReadFileBytes(record), target.string() + " /S\n");
  EXPECT_FALSE(std::filesystem::exists(dataFolder_)) << "log or configuration written";
  EXPECT_TRUE(std::filesystem::is_empty(runtimeFolder_)) << "lock or socket created";
}

INSTANTIATE_TEST_SUITE_P(Targets, ReplaceAndLaunchTest, ::testing::ValuesIn(kReplaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DevbenchE2eTest, ThreeWordsThatAreNoPathsEndQuietly) {
  // Switches as the three words select this mode too; without a display a normal start would
  // fail, so ending with 0 shows the mode was taken.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"/update", "-hide", "now"},
        std::vector<std::string>{"x", "not*base64", Base64((root_ / "missing").string())}}) {
    const auto app = StartDevbench(words);
    EXPECT_TRUE(ExitedWith(app->Wait(kTimeout), 0)) << words[0];
  }
  EXPECT_FALSE(std::filesystem::exists(dataFolder_));
  EXPECT_TRUE(std::filesystem::is_empty(runtimeFolder_));
}

// Without a display, --help and --version still answer; a start says in one line why it cannot
// go on and ends with 1, instead of Qt's abort and a crash report.
TEST_F(DevbenchE2eTest, WithoutADisplayItAnswersOrSaysWhy) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::vector<const char*> says;
  };
  const Case cases[] = {
      {{"--help"}, 0, {"usage: devbench", "-hide", "--version"}},
      {{"--version"}, 0, {"devbench ", "commit ", "libcurl ", "OpenSSL ", "Qt "}},
      {{}, 1, {"no display"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.args.empty() ? "a start" : c.args[0]);
    const auto app = StartDevbench(c.args, {{"QT_QPA_PLATFORM", std::nullopt}});
    EXPECT_TRUE(ExitedWith(app->Wait(kTimeout), c.code));
    // Each case makes exactly one start, and that start's output is read from the file named by
    // the case's index.
    const std::string output = ReadFileBytes(root_ / ("devbench-" + std::to_string(i) + ".log"));
    for (const char* text : c.says) EXPECT_NE(output.find(text), std::string::npos) << output;
    if (c.code != 0) {
      // A start that fails prints exactly one line.
      EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    }
  }
  // None of the three starts may leave a crash report.
  EXPECT_TRUE(CrashReports().empty());
}

TEST_F(DevbenchE2eTest, CrashOnAWorkerThreadLeavesAReport) {
  StartDisplay(false);
  // The variable asks the program to crash on a worker thread after a hidden start.
  const auto app = StartDevbench({"-hide"}, {{"DEVBENCH_TEST_CRASH_WORKER", "1"}});
  const std::optional<int> status = app->Wait(kTimeout);
  ASSERT_TRUE(status) << "still running";
  ASSERT_TRUE(WIFSIGNALED(*status));
  EXPECT_EQ(WTERMSIG(*status), SIGSEGV);

  const std::vector<std::filesystem::path> reports = CrashReports();
  ASSERT_EQ(reports.size(), 1u);
  const std::string report = ReadFileBytes(reports.front());
  EXPECT_NE(report.find("signal: 11 (SIGSEGV)"), std::string::npos) << report.substr(0, 400);
  std::smatch process;
  std::smatch thread;
  ASSERT_TRUE(std::regex_search(report, process, std::regex(R"(process: (\d+))")));
  ASSERT_TRUE(std::regex_search(report, thread, std::regex(R"(thread: (\d+))")));
  // On Linux the main thread's id equals the process id, so differing ids show that the report
  // names the crashing worker.
  EXPECT_NE(process[1].str(), thread[1].str()) << "the report names the main thread";
}

}  // namespace
}  // namespace devbench::test
