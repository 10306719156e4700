// devbench-cli as a developer runs it, started as its system starts a program: on Linux a child
// process, on Windows (under Wine) a Windows process, against the simulator serving a generated
// SDK of 2,000 files in two builds.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/privileges.h"
#include "tests/support/access_rights.h"
#include "tests/support/child_process.h"
#include "tests/support/recording_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vendor_sim_process.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::WriteFileBytes;

constexpr std::size_t kFiles = 2000;
constexpr std::size_t kChangedFiles = 20;
constexpr std::size_t kFirstChangedFile = 7;  // then every 100th

bool AddBuildToCatalog(const fs::path& catalogFile, const std::string& version) {
  Json::Value catalog;
  std::ifstream in(catalogFile);
  if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &catalog, nullptr)) return false;
  Json::Value build;
  build["sdkVersion"] = version;
  build["changelog"] = "1 % of the files changed.";
  catalog["versions"].append(build);
  WriteFileBytes(catalogFile, Json::writeString(Json::StreamWriterBuilder(), catalog));
  return true;
}

// The generated files of a build's common part, in name order.
std::vector<fs::path> SortedDataFiles(const fs::path& common) {
  std::vector<fs::path> files;
  for (const auto& item : fs::recursive_directory_iterator(common / "data")) {
    if (item.is_regular_file()) files.push_back(item.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Build 2.0.0.0 holds 2,000 generated files and an uninstaller that ends with status 3, which
// the log keeps; build 2.0.0.1 differs in every 100th file.
const fs::path& TwoBuildCatalog() {
  static test::TempDir folder;
  static const bool written = [] {
    const fs::path catalog = folder / "catalog";
    const fs::path old = catalog / "versions" / "2.0.0.0";
    const fs::path next = catalog / "versions" / "2.0.0.1";
    if (test::RunProgram({DEVBENCH_VENDOR_SIM, "generate", "--files", std::to_string(kFiles),
                          "--bytes", "4000000", "--out", catalog.string()},
                         folder / "generate.txt") != 0) {
      return false;
    }
    WriteFileBytes(old / "common" / "uninstall.exe", test::ExitingProgramBytes(3));
    if (test::RunProgram({"cp", "-r", old.string(), next.string()}, folder / "copy.txt") != 0) {
      return false;
    }
    const std::vector<fs::path> files = SortedDataFiles(next / "common");
    for (std::size_t i = kFirstChangedFile; i < files.size(); i += 100) {
      WriteFileBytes(files[i], "changed in 2.0.0.1: " + files[i].filename().string());
    }
    return AddBuildToCatalog(catalog / "catalog.json", "2.0.0.1");
  }();
  EXPECT_TRUE(written);
  return folder.path();
}

class CliProgramTest : public ::testing::Test {
 protected:
  struct Run {
    int exitCode;
    std::string output;
  };

  CliProgramTest() {
    const std::string base = sim_.Https("");
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"login_url", base + "/oauth/token"},
          {"query_developer_info_url", base + "/developer/info.do"},
          {"check_sdk_update_url", base + "/sdk/getUpdateJson.do"},
          {"upload_need_update_file_info_url", base + "/sdk/getDownloadInfoList.do"},
          {"download_offline_package_url", sim_.Http("/sdk/getOfflineSetupInfo.do")},
          {"install_path", (install_ / "").string()}}) {
      const Run set = Cli({"config", "set", key, value});
      EXPECT_EQ(set.exitCode, 0) << key << ": " << set.output;
    }
  }

  std::vector<std::string> Argv(const std::vector<std::string>& words) const {
    std::vector<std::string> argv{fs::path(DEVBENCH_CLI).make_preferred().string()};
    argv.insert(argv.end(), words.begin(), words.end());
    return argv;
  }
  std::vector<std::string> Environment() const {
    // The uninstaller is a Windows program, run as where Wine is installed.
    return {"DEVBENCH_COMMON_APPDATA=" + appdata_.string(),
            "CURL_CA_BUNDLE=" + sim_.ca_file().string(), "PATH=" + test::PathWithWine()};
  }

  Run Cli(const std::vector<std::string>& words, const std::string& input = "") {
    const fs::path output = dir_ / "cli-output.txt";
    fs::path inputFile;
    if (!input.empty()) {
      inputFile = dir_ / "cli-input.txt";
      WriteFileBytes(inputFile, input);
    }
    const int code = test::RunProgram(Argv(words), output, Environment(), inputFile);
    return {code, ReadFileBytes(output)};
  }
  std::unique_ptr<test::ChildProcess> Start(
      const std::vector<std::string>& words, const fs::path& output,
      test::ChildProcess::Console console = test::ChildProcess::Console::kNone) {
    return std::make_unique<test::ChildProcess>(Argv(words), output, Environment(), fs::path(),
                                                console);
  }
  void SignIn() {
    const Run login = Cli({"login", "dev1@example.com"}, "Passw0rd!\n");
    ASSERT_EQ(login.exitCode, 0) << login.output;
  }

  std::size_t FetchedFiles() const {
    std::size_t count = 0;
    for (const Json::Value& line : sim_.Log()) count += line["route"].asString() == "files";
    return count;
  }
  // Waits until the simulator has been asked for one more file than `before` (an update is
  // downloading).
  bool DownloadStarted(std::size_t before = 0) const {
    for (int i = 0; i < 600; ++i) {
      if (FetchedFiles() > before) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // One file of the build answers only after a while, so that an update is caught downloading.
  void SlowDownOneFile() const {
    ASSERT_TRUE(sim_.SetFaults(
        R"({"faults":[{"route":"files","fault":"stall","ms":4000,"match":"f000001.bin"}]})"));
  }

  // A file that build 2.0.0.1 changes, relative to the installation.
  static fs::path ChangedFileOfTheNewBuild() {
    const fs::path common = TwoBuildCatalog() / "catalog" / "versions" / "2.0.0.1" / "common";
    const std::vector<fs::path> files = SortedDataFiles(common);
    return files.size() > kFirstChangedFile ? files[kFirstChangedFile].lexically_relative(common)
                                            : fs::path();
  }

  std::size_t InstalledFiles() const {
    std::size_t count = 0;
    if (!fs::exists(install_)) return count;
    for (const auto& item : fs::recursive_directory_iterator(install_)) {
      count += item.is_regular_file() && item.path().filename() != "all_file_json.json";
    }
    return count;
  }

  test::TempDir dir_;
  const fs::path appdata_ = dir_ / "appdata";
  const fs::path install_ = dir_ / "install";
  test::SimProcess sim_{
      {"--catalog", (TwoBuildCatalog() / "catalog").string(), "--offer-version", "2.0.0.0"}};
};

TEST_F(CliProgramTest, SignsInInstallsAndThenFetchesOnlyWhatChanged) {
  SignIn();
  const Run check = Cli({"check", "--sdk-version", "2.0.0.0"});
  EXPECT_EQ(check.exitCode, 10) << check.output;

  const Run install = Cli({"update", "--sdk-version", "2.0.0.0"});
  ASSERT_EQ(install.exitCode, 0) << install.output;
  EXPECT_EQ(InstalledFiles(), kFiles + 1) << "the generated files and the uninstaller";
  EXPECT_EQ(FetchedFiles(), kFiles + 1);
  // The program keeps its own files below the common data folder.
  const fs::path own = appdata_ / "tarnvale" / "sdk";
  EXPECT_NE(ReadFileBytes(own / "config.ini").find("sdk_version=2.0.0.0"), std::string::npos);

  ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":"2.0.0.1"})"));
  const Run update = Cli({"update"});
  ASSERT_EQ(update.exitCode, 0) << update.output;
  EXPECT_EQ(FetchedFiles(), kFiles + 1 + kChangedFiles);
  EXPECT_EQ(ReadFileBytes(install_ / "data" / "d0000" / "f000007.bin"),
            "changed in 2.0.0.1: f000007.bin");
  EXPECT_NE(ReadFileBytes(own / "config.ini").find("sdk_version=2.0.0.1"), std::string::npos);
  // The update ran the old build's uninstaller and logged how it ended.
  std::string log;
  for (const auto& file : fs::directory_iterator(own / "log")) log += ReadFileBytes(file.path());
  EXPECT_NE(log.find("uninstall.exe结束，退出码3"), std::string::npos) << log;
}

[[maybe_unused]] std::size_t LineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// At a terminal, the 2,001 files of a first installation share one line rewritten in place
// (how far, how fast, how long); the steps keep a line each.
TEST_F(CliProgramTest, AtATerminalTheFilesShareOneLine) {
#ifdef _WIN32
  GTEST_SKIP() << "the pseudo-terminal comes from script(1), which Windows has not";
#else
  if (!fs::exists("/usr/bin/script")) GTEST_SKIP() << "no script(1) to give a pseudo-terminal";
  SignIn();
  std::string command;
  for (const std::string& word : Argv({"update", "--sdk-version", "2.0.0.0"})) {
    command += " '" + word + "'";
  }
  const fs::path output = dir_ / "terminal.txt";
  const int code =
      test::RunProgram({"/usr/bin/script", "-qec", command, "/dev/null"}, output, Environment());
  const std::string shown = ReadFileBytes(output);
  ASSERT_EQ(code, 0) << shown;
  EXPECT_EQ(InstalledFiles(), kFiles + 1);
  EXPECT_LE(LineCount(shown), 30u) << shown;
  EXPECT_NE(shown.find("/2001个文件"), std::string::npos) << "the progress line";
  EXPECT_NE(shown.find("开始拷贝更新文件至安装目录..."), std::string::npos) << "a step line";
  EXPECT_EQ(shown.find("正在拷贝文件"), std::string::npos) << "no line per file";
  EXPECT_NE(shown.find("已成功更新啦！"), std::string::npos);
#endif
}

// Into a pipe or a file: every step line, and about single files no more than a line a second
// of each step (and one at its start), however long the update took.
TEST_F(CliProgramTest, IntoAFileTheFilesGetALineASecondAtMost) {
  SignIn();
  const auto started = std::chrono::steady_clock::now();
  const Run update = Cli({"update", "--sdk-version", "2.0.0.0"});
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
          .count();
  ASSERT_EQ(update.exitCode, 0) << update.output;
  for (const char* step : {"开始下载需更新的文件...", "开始校验文件的MD5...",
                           "开始拷贝更新文件至安装目录...", "已成功更新啦！"}) {
    EXPECT_NE(update.output.find(step), std::string::npos) << step;
  }
  std::size_t steps = 0;
  std::size_t fileLines = 0;
  for (std::size_t at = 0, end; at < update.output.size(); at = end + 1) {
    end = std::min(update.output.find('\n', at), update.output.size());
    const std::string line = update.output.substr(at, end - at);
    const bool aboutAFile = line.find("正在拷贝文件") != std::string::npos ||
                            line.find("正在校验文件") != std::string::npos ||
                            line.find("已下载") != std::string::npos;
    (aboutAFile ? fileLines : steps) += 1;
  }
  EXPECT_GT(fileLines, 0u) << update.output;
  EXPECT_LE(fileLines, steps + static_cast<std::size_t>(seconds) + 1) << update.output;
}

TEST_F(CliProgramTest, AnOfflinePackageIsDownloadedAndImported) {
  SignIn();
  const fs::path package = dir_ / "package.zip";
  const Run download = Cli({"offline-download", package.string()});
  ASSERT_EQ(download.exitCode, 0) << download.output;
  const Run import = Cli({"offline-import", package.string(), "--yes"});
  ASSERT_EQ(import.exitCode, 0) << import.output;
  EXPECT_EQ(InstalledFiles(), kFiles + 1);
}

TEST_F(CliProgramTest, ASecondUpdateIsRefusedWhileTheFirstRuns) {
  SignIn();
  SlowDownOneFile();
  const auto first = Start({"update", "--sdk-version", "2.0.0.0"}, dir_ / "first.txt");
  ASSERT_TRUE(DownloadStarted());
  const Run second = Cli({"update", "--sdk-version", "2.0.0.0"});
  EXPECT_EQ(second.exitCode, 1) << second.output;
  EXPECT_NE(second.output.find("另一个更新或导入正在进行，请稍后再试"), std::string::npos)
      << second.output;
  EXPECT_EQ(first->Wait(), 0) << ReadFileBytes(dir_ / "first.txt");
  EXPECT_EQ(InstalledFiles(), kFiles + 1);
}

// While one update runs, every other command that would change the installation is refused, and
// those that only read (a dry run, verify, status) read without recovering or undoing anything:
// the update then finishes as if alone.
TEST_F(CliProgramTest, BesideARunningUpdateOthersAreRefusedOrOnlyRead) {
  SignIn();
  const fs::path package = dir_ / "package.zip";
  ASSERT_EQ(Cli({"offline-download", package.string()}).exitCode, 0);
  // 2.0.0.0 kept and installed again, so that a rollback has a build to go to, and the download
  // folder emptied, so that the update below fetches its files again.
  ASSERT_EQ(Cli({"update", "--sdk-version", "2.0.0.0"}).exitCode, 0);
  ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":"2.0.0.1"})"));
  ASSERT_EQ(Cli({"update"}).exitCode, 0);
  ASSERT_EQ(Cli({"rollback", "--yes"}).exitCode, 0);
  fs::remove_all(appdata_ / "temp" / "tarnvale");
  // A damaged file that the update replaces, so that a repair has something to do.
  const fs::path damaged = install_ / ChangedFileOfTheNewBuild();
  ASSERT_TRUE(fs::exists(damaged)) << damaged;
  WriteFileBytes(damaged, "damaged");
  // The update's first file answers only after a while: long enough for every command below,
  // and the test checks that it really was still running when each of them ended.
  ASSERT_TRUE(
      sim_.SetFaults(R"({"faults":[{"route":"files","fault":"stall","ms":30000,"times":1}]})"));
  // The files of the setup above are in the simulator's log already.
  const std::size_t fetched = FetchedFiles();
  const auto first = Start({"update"}, dir_ / "first.txt");
  ASSERT_TRUE(DownloadStarted(fetched));

  constexpr int kChanges = -1;  // refused, with the text below
  const struct {
    std::vector<std::string> words;
    int exitCode;  // of a command that only reads
  } cases[] = {
      {{"update"}, kChanges},
      {{"repair", "--yes"}, kChanges},
      {{"rollback", "--yes"}, kChanges},
      {{"offline-import", package.string(), "--yes"}, kChanges},
      {{"update", "--dry-run"}, 0},
      {{"verify"}, 11},  // the damaged file
      {{"status"}, 0},
  };
  for (const auto& c : cases) {
    const Run run = Cli(c.words);
    SCOPED_TRACE(c.words.front() + (c.words.size() > 1 ? " " + c.words[1] : "") + ": " +
                 run.output);
    ASSERT_FALSE(first->Ended()) << "the update ended before this command did (a busy machine?)";
    if (c.exitCode == kChanges) {
      EXPECT_NE(run.exitCode, 0);
      EXPECT_NE(run.output.find("另一个更新或导入正在进行，请稍后再试"), std::string::npos);
    } else {
      EXPECT_EQ(run.exitCode, c.exitCode);
      EXPECT_EQ(run.output.find("撤回"), std::string::npos) << "nothing is undone by a reader";
    }
  }
  EXPECT_EQ(first->Wait(), 0) << ReadFileBytes(dir_ / "first.txt");
  const Run verify = Cli({"verify"});
  EXPECT_EQ(verify.exitCode, 0) << verify.output;
  EXPECT_NE(ReadFileBytes(appdata_ / "tarnvale" / "sdk" / "config.ini").find("sdk_version=2.0.0.1"),
            std::string::npos);
}

TEST_F(CliProgramTest, CtrlCStopsTheUpdateAndInstallsNothing) {
  SignIn();
  SlowDownOneFile();
  const auto update = Start({"update", "--sdk-version", "2.0.0.0"}, dir_ / "update.txt",
                            test::ChildProcess::Console::kOwn);
  ASSERT_TRUE(DownloadStarted());
  if (!update->Interrupt()) {
    GTEST_SKIP() << "this system cannot send the program a Ctrl+C";
  }
  EXPECT_EQ(update->Wait(), 8) << ReadFileBytes(dir_ / "update.txt");
  EXPECT_NE(ReadFileBytes(dir_ / "update.txt").find("更新已取消"), std::string::npos);
  EXPECT_EQ(InstalledFiles(), 0u);
}

// With administrator rights (root; under Wine every program) devbench-cli uses no shared folder
// that another account may change: it names the folder, writes nothing there (no log either),
// and ends with 1, whatever the command.
TEST_F(CliProgramTest, AnElevatedRunRefusesASharedFolderOthersMayChange) {
  if (!platform::RunsElevated()) GTEST_SKIP() << "only a run with administrator rights judges";
  const fs::path download = appdata_ / "temp" / "tarnvale";
  const auto logged = [this] {
    std::string log;
    for (const auto& file : fs::directory_iterator(appdata_ / "tarnvale" / "sdk" / "log")) {
      log += ReadFileBytes(file.path());
    }
    return log;
  };
  ASSERT_EQ(Cli({"status"}).exitCode, 0) << "it makes them itself";
  const std::string logBefore = logged();
  test::LetEveryoneChange(download);

  const Run refused = Cli({"status"});
  EXPECT_EQ(refused.exitCode, 1) << refused.output;
  EXPECT_NE(refused.output.find("文件夹" + download.string() + "由其他用户创建"), std::string::npos)
      << refused.output;
  EXPECT_EQ(logged(), logBefore) << "nothing was written";
}

}  // namespace
}  // namespace devbench
