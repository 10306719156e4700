#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <thread>

#include "platform/self_replacement.h"
#include "tests/integration/cli/cli_fixture.h"
#include "tests/support/small_disk.h"

namespace devbench {
namespace {

using test::CliRun;
using test::CliTest;
using test::ReadFileBytes;

TEST_F(CliTest, SignInCheckInstallAndUpdate) {
  CliRun login = Login();
  ASSERT_EQ(login.exitCode, 0) << login.output;
  EXPECT_NE(login.output.find("0000000100000002"), std::string::npos);
  EXPECT_NE(Cli("whoami").output.find("dev1@example.com"), std::string::npos);

  ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":"2.0.0.0"})"));
  CliRun check = Cli("check --sdk-version 2.0.0.0");
  EXPECT_EQ(check.exitCode, 10) << check.output;
  EXPECT_NE(check.output.find("最新版本：2.0.0.0"), std::string::npos);

  CliRun install = Cli("update --sdk-version 2.0.0.0");
  ASSERT_EQ(install.exitCode, 0) << install.output;
  EXPECT_NE(install.output.find("正在解析云最新的文件描述..."), std::string::npos);
  EXPECT_EQ(Cli("config get sdk_version").output, "2.0.0.0\n");
  EXPECT_EQ(Cli("check").exitCode, 0);

  ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":""})"));
  CliRun update = Cli("--json update");
  ASSERT_EQ(update.exitCode, 0) << update.output;
  EXPECT_NE(update.output.find(R"({"code":"0x0000","text":"已成功更新啦！","type":"result"})"),
            std::string::npos)
      << update.output;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "install" / "lib" / "kavrin_net.dll"));
  EXPECT_NE(ReadFileBytes(dir_ / "calls.log").find("uninstall.exe /S /tarnvale_kill_process"),
            std::string::npos);
}

// The vendor's SDK holds Windows programs. Without Wine an update runs none of them and feeds
// none to the shell, yet ends well with an installation that verifies clean, and the log names
// each program it did not run; with Wine it runs them through it, and the log says so.
TEST_F(CliTest, WindowsProgramsRunThroughWineOrAreNamedInTheLog) {
  ASSERT_EQ(Login().exitCode, 0);
  ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":"2.0.0.0"})"));
  const CliRun install =
      Cli("update --sdk-version 2.0.0.0", "PATH='" + (dir_ / "no-wine").string() + "' ");
  ASSERT_EQ(install.exitCode, 0) << install.output;
  EXPECT_NE(install.output.find("1个Windows程序未运行（未安装Wine）"), std::string::npos)
      << install.output;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "calls.log"));
  const CliRun clean = Cli("verify");
  EXPECT_EQ(clean.exitCode, 0) << clean.output;

  ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":""})"));
  const CliRun update = Cli("update");
  ASSERT_EQ(update.exitCode, 0) << update.output;
  EXPECT_EQ(update.output.find("未安装Wine"), std::string::npos) << update.output;
  EXPECT_EQ(ReadFileBytes(dir_ / "calls.log"),
            "uninstall.exe /S /tarnvale_kill_process\nbin/register_sdk.exe\n"
            "tool/devbench/setup.exe /DeveloperID=0000000100000002\n");
  const CliRun stillClean = Cli("verify");
  EXPECT_EQ(stillClean.exitCode, 0) << stillClean.output;

  std::string log;
  for (const auto& file : std::filesystem::directory_iterator(dir_ / "tarnvale" / "sdk" / "log")) {
    log += ReadFileBytes(file.path());
  }
  const std::filesystem::path fetchedSetup =
      dir_ / "temp" / "tarnvale" / "tool" / "devbench" / "setup.exe";
  EXPECT_NE(log.find(fetchedSetup.string() + "是Windows程序，未安装Wine，未运行"),
            std::string::npos)
      << log;
  EXPECT_NE(
      log.find((dir_ / "install" / "uninstall.exe").string() + "是Windows程序，已通过Wine运行"),
      std::string::npos)
      << log;
}

TEST_F(CliTest, TextsFollowTheConfiguredLanguage) {
  ASSERT_EQ(Cli("config set language_index 1").exitCode, 0);
  ASSERT_EQ(Login().exitCode, 0);
  CliRun check = Cli("check");
  EXPECT_EQ(check.exitCode, 10);
  EXPECT_NE(check.output.find("Latest version:"), std::string::npos) << check.output;
}

TEST_F(CliTest, EachKindOfFailureHasItsExitCodeAndText) {
  CliRun wrong = Login("wrong");
  EXPECT_EQ(wrong.exitCode, 4);
  EXPECT_NE(wrong.output.find("用户不存在或密码错误"), std::string::npos) << wrong.output;

  ASSERT_EQ(Login().exitCode, 0);
  struct Case {
    const char* faults;
    int exitCode;
    const char* text;
  } cases[] = {
      {R"({"faults":[{"route":"update_check","fault":"not_json"}]})", 5, "对不起，检测失败"},
      {R"({"faults":[{"route":"update_check","fault":"body","body":"{\"returnCode\":3}"}]})", 4,
       "对不起，检测失败"},
      {R"({"faults":[{"route":"files","fault":"wrong_digest","match":"kavrin.h"}]})", 6,
       "include/kavrin.h的MD5校验失败失败"},
      {R"({"faults":[{"route":"files","fault":"status","status":404,"match":"readme"}]})", 6,
       "/readme.txt下载失败"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir_ / "temp");  // no copies cached by an earlier case
    ASSERT_TRUE(sim_.SetFaults(c.faults));
    CliRun run = Cli("update");
    EXPECT_EQ(run.exitCode, c.exitCode) << c.faults << "\n" << run.output;
    EXPECT_NE(run.output.find(c.text), std::string::npos) << c.faults << "\n" << run.output;
  }
  ASSERT_TRUE(sim_.SetFaults(R"({"faults":[]})"));
  ASSERT_EQ(
      Cli("config set check_sdk_update_url https://127.0.0.1:1/sdk/getUpdateJson.do").exitCode, 0);
  CliRun offline = Cli("check");
  EXPECT_EQ(offline.exitCode, 3);
  EXPECT_NE(offline.output.find("网络超时"), std::string::npos) << offline.output;
}

TEST_F(CliTest, StartingWithTheSystemStartsTheTrayProgram) {
  const std::filesystem::path folder = dir_ / "autostart";
  ASSERT_EQ(Cli("config set bBootAutoStart 1", "DEVBENCH_AUTOSTART_DIR='" + folder.string() + "' ")
                .exitCode,
            0);
  // The entry names devbench beside devbench-cli, not the program that wrote it.
  const std::filesystem::path tray = std::filesystem::path(DEVBENCH_CLI).parent_path() / "devbench";
  const std::string entry = ReadFileBytes(folder / "devbench.desktop");
  EXPECT_NE(entry.find("\nExec=" + tray.string() + " -hide\n"), std::string::npos) << entry;
}

TEST_F(CliTest, QuestionsWithoutATerminalFailClearly) {
  ASSERT_EQ(Login().exitCode, 0);
  ASSERT_EQ(Cli("config set install_path ''").exitCode, 0);
  CliRun run = Cli("update", "true | ");
  EXPECT_EQ(run.exitCode, 9) << run.output;
  EXPECT_NE(run.output.find("config set install_path"), std::string::npos) << run.output;

  ASSERT_EQ(Cli("logout").exitCode, 0);
  CliRun signedOut = Cli("check", "true | ");
  EXPECT_EQ(signedOut.exitCode, 9) << signedOut.output;
  EXPECT_NE(signedOut.output.find("devbench-cli login"), std::string::npos);
}

TEST_F(CliTest, HugeEndlessAndDrippingAnswersEndTheCommandCleanly) {
  ASSERT_EQ(Login().exitCode, 0);
  // Far more memory than any command needs: an answer kept whole runs out of it.
  const std::string limited = "ulimit -v 262144; ";
  struct Case {
    const char* name;
    const char* faults;
    std::string prefix;
    const char* words;
    int exitCode;
    const char* text;
  } cases[] = {
      {"a sign-in answer of a gigabyte",
       R"({"faults":[{"route":"token","fault":"huge_body","bytes":1000000000}]})",
       limited + "printf 'Passw0rd!\\n' | ", "login dev1@example.com", 5, "登录失败"},
      {"an update check answer without end",
       R"({"faults":[{"route":"update_check","fault":"endless"}]})", limited, "check", 5,
       "对不起，检测失败，请稍后再试！"},
      // A byte every two seconds passes the stall limit; Ctrl+C every half second until the
      // update ends (the first stops it between steps, the next aborts the download), and after
      // fifteen seconds it is killed.
      {"a download dripping bytes", R"({"faults":[{"route":"files","fault":"drip","ms":2000}]})",
       "",
       "update & pid=$!; (i=0; while sleep 0.5 && kill -INT $pid; do i=$((i+1)); "
       "[ $i -lt 30 ] || kill -KILL $pid; done) 2>/dev/null & wait $pid",
       8, "更新已取消"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(sim_.SetFaults(c.faults));
    const CliRun run = Cli(c.words, c.prefix);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.output;
    EXPECT_NE(run.output.find(c.text), std::string::npos) << c.name << "\n" << run.output;
  }
  for (const auto& item : std::filesystem::recursive_directory_iterator(dir_ / "install")) {
    EXPECT_FALSE(item.is_regular_file()) << item.path() << ": nothing is installed";
  }
}

// Every file below `folder` with its bytes, to compare a tree before and after.
std::map<std::string, std::string> TreeOf(const std::filesystem::path& folder) {
  std::map<std::string, std::string> tree;
  std::error_code ec;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder, ec)) {
    if (item.is_regular_file()) tree[item.path().string()] = ReadFileBytes(item.path());
  }
  return tree;
}

TEST_F(CliTest, ADryRunSaysWhatTheUpdateWouldDoAndChangesNothing) {
  InstallOldBuild();
  const std::filesystem::path install = dir_ / "install";
  const std::filesystem::path downloads = dir_ / "temp" / "tarnvale";
  const auto installBefore = TreeOf(install);
  const auto downloadsBefore = TreeOf(downloads);
  ASSERT_TRUE(std::filesystem::exists(downloads / "readme.txt")) << "the first installation's";
  const std::string forceBefore = Cli("config get force_update").output;

  const CliRun run = Cli("update --dry-run");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  for (const char* line :
       {"+ lib/kavrin_net.dll", "~ lib/kavrin_core.dll", "- lib/legacy_shim.dll",
        "- docs/api guide.txt", "+ docs/manual/api guide.txt",
        "uninstall.exe, bin/register_sdk.exe, tool/devbench/setup.exe", "仅为预览，未做任何更改"}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  }
  // Only the Windows program hands over to the updater.
  const bool handOver = platform::ReplacedThroughUpdater();
  EXPECT_EQ(run.output.find("自我更新：交由更新程序替换devbench.exe") != std::string::npos,
            handOver)
      << run.output;
  EXPECT_EQ(run.output.find("+ readme.txt"), std::string::npos) << "unchanged files stay out";

  const CliRun json = Cli("--json update --dry-run");
  ASSERT_EQ(json.exitCode, 0) << json.output;
  EXPECT_NE(json.output.find(R"("add":["bin/register_sdk.exe","docs/manual/api guide.txt",)"),
            std::string::npos)
      << json.output;
  EXPECT_NE(json.output.find(handOver ? R"("handOver":true)" : R"("handOver":false)"),
            std::string::npos);

  EXPECT_EQ(TreeOf(install), installBefore);
  EXPECT_EQ(TreeOf(downloads), downloadsBefore);
  EXPECT_EQ(Cli("config get force_update").output, forceBefore);
  EXPECT_EQ(Cli("config get sdk_version").output, "2.0.0.0\n");
}

TEST_F(CliTest, CtrlCStopsTheUpdateBetweenFiles) {
  ASSERT_EQ(Login().exitCode, 0);
  ASSERT_TRUE(sim_.SetFaults(
      R"({"faults":[{"route":"files","fault":"stall","ms":3000,"match":"protect_tool"}]})"));
  CliRun run = Cli("update", "exec timeout --preserve-status -s INT 1.5 ");
  EXPECT_EQ(run.exitCode, 8) << run.output;
  EXPECT_NE(run.output.find("更新已取消"), std::string::npos) << run.output;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "install" / "readme.txt"));
}

// A request that the service answers late, or one byte at a time, ends at Ctrl+C, or else at
// its time limit as a network timeout; an update whose check was interrupted installs nothing.
TEST_F(CliTest, SlowAnswersEndAtCtrlCOrAtTheTimeLimit) {
  const char* checkHeldBack = R"({"faults":[{"route":"update_check","fault":"stall","ms":3000}]})";
  const char* checkDrips = R"({"faults":[{"route":"update_check","fault":"drip","ms":900}]})";
  const char* tokenDrips = R"({"faults":[{"route":"token","fault":"drip","ms":900}]})";
  const char* infoDrips = R"({"faults":[{"route":"developer_info","fault":"drip","ms":900}]})";
  const char* login = "login dev1@example.com";
  struct Case {
    const char* faults;
    bool renewal;  // the stored access token has expired
    const char* words;
    const char* ctrlCAt;  // Ctrl+C once the simulator has seen this request; null: none
    int exitCode;
    const char* text;
  } cases[] = {
      {checkHeldBack, false, "update", "update_check", 8, "检测已取消"},
      {checkDrips, false, "check", "update_check", 8, "检测已取消"},
      {tokenDrips, true, "update", "token", 8, "检测已取消"},
      {infoDrips, false, login, "developer_info", 8, ""},
      {checkDrips, false, "check", nullptr, 3, "网络超时"},
      {tokenDrips, true, "check", nullptr, 3, "获取用户信息失败"},
      {tokenDrips, false, login, nullptr, 3, "网络超时"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Login().exitCode, 0);
    ASSERT_TRUE(sim_.SetFaults(c.faults));
    const std::string limit = c.ctrlCAt ? "120" : "2";
    ASSERT_EQ(Cli("config set NETWORK.request_timeout_seconds " + limit).exitCode, 0);
    if (c.renewal) {
      ASSERT_EQ(Cli("config set access_token_end_time 1").exitCode, 0);
    }
    const std::string pipe = c.words == login ? "printf 'Passw0rd!\\n' | " : "";
    // Killed after 30 s: a command that waits for the whole answer fails instead of hanging.
    const CliRun run = c.ctrlCAt ? CliInterrupted(c.words, NextRequestSeen(c.ctrlCAt), 1, pipe)
                                 : Cli(c.words, pipe + "timeout --preserve-status -s KILL 30 ");
    const std::string name = std::string(c.words) + " " + c.faults;
    EXPECT_EQ(run.exitCode, c.exitCode) << name << "\n" << run.output;
    EXPECT_NE(run.output.find(c.text), std::string::npos) << name << "\n" << run.output;
    ASSERT_TRUE(sim_.SetFaults(R"({"faults":[]})"));
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "install" / "readme.txt")) << "nothing installed";
}

// The first Ctrl+C lets the uninstaller finish; the second stops waiting for it. It goes on
// running on its own, and the update ends as a cancelled one before anything is copied.
TEST_F(CliTest, ASecondCtrlCStopsWaitingForTheUninstaller) {
  InstallOldBuild();
  const auto started = dir_ / "uninstaller-started";
  const auto go = dir_ / "go";
  test::WriteFileBytes(dir_ / "install" / "uninstall.exe",
                       "#!/bin/sh\ntouch '" + started.string() + "'\ni=0\nwhile [ ! -e '" +
                           go.string() +
                           "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                           "echo 'uninstaller ended' >> '" +
                           (dir_ / "calls.log").string() + "'\n");
  const CliRun run = CliInterrupted("update", "[ -e '" + started.string() + "' ]", 2);
  EXPECT_EQ(run.exitCode, 8) << run.output;
  EXPECT_NE(
      run.output.find("不再等待" + (dir_ / "install" / "uninstall.exe").string() + "，它仍在运行"),
      std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("更新已取消"), std::string::npos) << run.output;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "install" / "lib" / "kavrin_net.dll"));
  EXPECT_EQ(ReadFileBytes(dir_ / "calls.log").find("uninstaller ended"), std::string::npos)
      << "the update did not wait for it";
  // Still running: it ends once told to.
  test::WriteFileBytes(go, "");
  bool ended = false;
  for (int i = 0; i < 300 && !ended; ++i) {
    ended = ReadFileBytes(dir_ / "calls.log").find("uninstaller ended") != std::string::npos;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(ended);
}

TEST_F(CliTest, OfflineDownloadThenImport) {
  ASSERT_EQ(Login().exitCode, 0);
  // A bare file name lands in the working directory.
  const auto package = dir_ / "package.zip";
  CliRun download = Cli("offline-download package.zip", "cd '" + dir_.path().string() + "' && ");
  ASSERT_EQ(download.exitCode, 0) << download.output;
  EXPECT_TRUE(std::filesystem::exists(package));

  CliRun import = Cli("offline-import " + package.string());
  ASSERT_EQ(import.exitCode, 0) << import.output;
  EXPECT_NE(import.output.find("开始解压离线安装包..."), std::string::npos) << import.output;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "install" / "readme.txt"));
  // The package records its programs with their run bits, and they stay runnable.
  using std::filesystem::perms;
  EXPECT_NE(
      std::filesystem::status(dir_ / "install" / "uninstall.exe").permissions() & perms::owner_exec,
      perms::none);
  EXPECT_EQ(
      std::filesystem::status(dir_ / "install" / "readme.txt").permissions() & perms::owner_exec,
      perms::none);
  EXPECT_EQ(Cli("config get access_token").output, "\n") << "the import signs the developer out";

  CliRun again = Cli("offline-import " + package.string(), "true | ");
  EXPECT_EQ(again.exitCode, 9) << "overwriting needs a yes: " << again.output;
  EXPECT_EQ(Cli("offline-import " + package.string() + " --yes").exitCode, 0);
  EXPECT_EQ(Cli("offline-import " + (dir_ / "missing.zip").string() + " --yes").exitCode, 2);
}

// 2.0.0.1 no longer has lib/legacy_shim.dll: imported over 2.0.0.0, the installation is 2.0.0.1
// and nothing else, and going back brings the file back.
TEST_F(CliTest, AnImportRemovesWhatTheNewBuildDroppedAndRollbackBringsItBack) {
  ASSERT_EQ(Login().exitCode, 0);
  const auto package = dir_ / "package.zip";
  ASSERT_EQ(Cli("offline-download " + package.string()).exitCode, 0);
  ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":"2.0.0.0"})"));
  ASSERT_EQ(Cli("update --sdk-version 2.0.0.0").exitCode, 0);
  const auto shim = dir_ / "install" / "lib" / "legacy_shim.dll";
  ASSERT_TRUE(std::filesystem::exists(shim));

  const CliRun import = Cli("offline-import " + package.string() + " --yes");
  ASSERT_EQ(import.exitCode, 0) << import.output;
  EXPECT_FALSE(std::filesystem::exists(shim));
  const CliRun verify = Cli("verify");
  EXPECT_EQ(verify.exitCode, 0) << verify.output;
  EXPECT_NE(Cli("status").output.find("保留的上一版本：2.0.0.0"), std::string::npos);

  const CliRun back = Cli("rollback --yes");
  ASSERT_EQ(back.exitCode, 0) << back.output;
  EXPECT_TRUE(std::filesystem::exists(shim));
  EXPECT_EQ(Cli("verify").exitCode, 0);
}

TEST_F(CliTest, AFailedOfflineDownloadSaysWhy) {
  ASSERT_EQ(Login().exitCode, 0);
  struct Case {
    const char* faults;
    const char* text;
  } cases[] = {
      {R"({"faults":[{"route":"package","fault":"status","status":404}]})", "下载文件失败"},
      {R"({"faults":[{"route":"package","fault":"wrong_digest"}]})", "文件校验MD5失败"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(sim_.SetFaults(c.faults));
    const CliRun run = Cli("offline-download " + (dir_ / "package.zip").string());
    EXPECT_EQ(run.exitCode, 6) << c.faults;
    EXPECT_TRUE(run.output.ends_with(std::string("\n") + c.text + "\n")) << run.output;
  }
}

TEST_F(CliTest, CtrlCAbandonsTheOfflineDownloadAndKeepsWhatArrived) {
  ASSERT_EQ(Login().exitCode, 0);
  ASSERT_TRUE(sim_.SetFaults(R"({"faults":[{"route":"package","fault":"stall","ms":5000}]})"));
  const auto package = dir_ / "package.zip";
  CliRun run =
      Cli("offline-download " + package.string(), "exec timeout --preserve-status -s INT 1.5 ");
  EXPECT_EQ(run.exitCode, 8) << run.output;
  EXPECT_FALSE(std::filesystem::exists(package)) << "only a verified package takes its name";
  bool partialKept = false;
  for (const auto& item : std::filesystem::directory_iterator(dir_.path())) {
    const std::string name = item.path().filename().string();
    partialKept |= name.starts_with("package.zip.") && name.ends_with(".part");
  }
  EXPECT_TRUE(partialKept) << "the partial file stays for the next attempt";
}

TEST_F(CliTest, AFailedSaveIsReportedWithConfigIniAndTheReason) {
  const auto folder = dir_ / "tarnvale" / "sdk";
  // Signed in, so that the sign-out has something to store: a save that changes nothing writes
  // nothing, and cannot fail for a full disk.
  std::string ini = ReadFileBytes(folder / "config.ini");
  const std::size_t token = ini.find("\naccess_token=");
  ASSERT_NE(token, std::string::npos) << ini;
  ini.insert(token + std::string("\naccess_token=").size(), "token");
  struct Case {
    const char* words;
    const char* pipe;
    bool needsTheServices;  // reads the service addresses from config.ini first
  } cases[] = {
      {"login dev1@example.com", "printf 'Passw0rd!\\n' | ", true},
      {"config set language_index 1", "", false},
      {"logout", "", false},
  };
  auto expectReported = [&](const char* reason, bool servicesKnown) {
    for (const Case& c : cases) {
      if (c.needsTheServices && !servicesKnown) continue;
      const CliRun run = Cli(c.words, c.pipe);
      EXPECT_EQ(run.exitCode, 7) << c.words << "\n" << run.output;
      EXPECT_NE(run.output.find((folder / "config.ini").string() + "保存失败：" + reason),
                std::string::npos)
          << c.words << "\n"
          << run.output;
    }
  };
  {
    test::SmallDisk disk(folder, 64 * 1024);
    if (disk.Mounted()) {
      test::WriteFileBytes(folder / "config.ini", ini);
      disk.Fill();
      expectReported("No space left on device", true);
      EXPECT_EQ(ReadFileBytes(folder / "config.ini"), ini);
    }
  }
  // Without the rights to mount a small disk: a folder in config.ini's place fails as well.
  std::filesystem::remove(folder / "config.ini");
  std::filesystem::create_directory(folder / "config.ini");
  expectReported("Is a directory", false);
}

// With the usual umask the files that hold the tokens and the session cookie are still the
// developer's alone, and none of those secrets reaches the log or a failing command's output.
TEST_F(CliTest, SecretsStayInFilesOnlyTheDeveloperCanRead) {
  const std::string umask = "umask 022; ";
  ASSERT_EQ(Cli("login dev1@example.com", umask + "printf 'Passw0rd!\\n' | ").exitCode, 0);
  ASSERT_TRUE(sim_.SetFaults(
      R"({"faults":[{"route":"files","fault":"status","status":404,"match":"readme"}]})"));
  const CliRun update = Cli("update", umask);
  EXPECT_EQ(update.exitCode, 6) << update.output;
  ASSERT_TRUE(sim_.SetFaults(R"({"faults":[{"route":"package","fault":"status","status":404}]})"));
  const CliRun download = Cli("offline-download " + (dir_ / "sdk.zip").string(), umask);
  EXPECT_EQ(download.exitCode, 6) << download.output;

  const std::filesystem::path folder = dir_ / "tarnvale" / "sdk";
  for (const char* name : {"config.ini", "cookie_code.dat", "cookie_file.dat"}) {
    const auto perms = std::filesystem::status(folder / name).permissions();
    EXPECT_EQ(perms, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << name;
  }

  const std::vector<std::string> secrets = {
      Cli("config get access_token").output, Cli("config get refresh_token").output,
      // The cookie's value is the last field of its line in the cookie file.
      ReadFileBytes(folder / "cookie_code.dat")
          .substr(ReadFileBytes(folder / "cookie_code.dat").find_last_of('\t') + 1)};
  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "log")) {
    log += ReadFileBytes(entry.path());
  }
  const std::string listing = Cli("config get").output;
  for (std::string secret : secrets) {
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
    ASSERT_GE(secret.size(), 8u) << "a secret to look for";
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    EXPECT_EQ(update.output.find(secret), std::string::npos) << secret;
    EXPECT_EQ(download.output.find(secret), std::string::npos) << secret;
    EXPECT_EQ(listing.find(secret), std::string::npos) << secret;
  }
  EXPECT_NE(listing.find("access_token=<hidden>"), std::string::npos) << listing;
  EXPECT_NE(listing.find("refresh_token=<hidden>"), std::string::npos) << listing;
}

TEST_F(CliTest, ACrashLeavesAReport) {
  ASSERT_EQ(Login().exitCode, 0);
  ASSERT_TRUE(
      sim_.SetFaults(R"({"faults":[{"route":"update_check","fault":"stall","ms":30000}]})"));
  // Crashes while it waits for the check's answer, once the simulator has seen the request.
  const std::string requests = (sim_.state_dir() / "requests.jsonl").string();
  const CliRun run =
      Cli("check & pid=$!; i=0; until grep -q '\"route\":\"update_check\"' '" + requests +
              "' || [ $i -ge 200 ]; do sleep 0.1; i=$((i+1)); done; "
              "kill -SEGV $pid; wait $pid",
          "ulimit -c 0; ");
  EXPECT_EQ(run.exitCode, 128 + SIGSEGV) << run.output;

  std::vector<std::filesystem::path> reports;
  for (const auto& item : std::filesystem::directory_iterator(dir_ / "tarnvale" / "sdk")) {
    if (item.path().extension() == ".dmp") reports.push_back(item.path());
  }
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(ReadFileBytes(reports[0]).find("signal: 11 (SIGSEGV)"), std::string::npos);
}

TEST_F(CliTest, ConfigKeysAndUsage) {
  EXPECT_EQ(Cli("config get openToolHotKey").output, "ALT+B\n");
  EXPECT_EQ(Cli("config get no_such_key").exitCode, 2);
  EXPECT_EQ(Cli("frobnicate").exitCode, 2);
  // Keys outside [BASIC] go by section and name.
  EXPECT_EQ(Cli("config set BACKGROUND_CHECK.enabled 0").exitCode, 0);
  EXPECT_EQ(Cli("config get BACKGROUND_CHECK.enabled").output, "0\n");
  EXPECT_EQ(Cli("config get enabled").exitCode, 2);
  EXPECT_NE(Cli("config get").output.find("\nBACKGROUND_CHECK.interval_seconds=86400\n"),
            std::string::npos);
  EXPECT_EQ(Cli("update --help").exitCode, 0);
  const std::string ini = ReadFileBytes(dir_ / "tarnvale" / "sdk" / "config.ini");
  EXPECT_NE(ini.find("install_path="), std::string::npos);
  EXPECT_NE(ini.find("access_token_end_time=0"), std::string::npos);
  EXPECT_NE(ini.find("[BACKGROUND_CHECK]\r\nenabled=0\r\n"), std::string::npos) << ini;

  // The network settings of the tray program, set from a terminal. A proxy's password stays out
  // of the listing, as the tokens do.
  const std::string proxy = "http://user:secret@proxy.example:3128";
  EXPECT_EQ(Cli("config set DOWNLOAD.max_kbps 2000").exitCode, 0);
  EXPECT_EQ(Cli("config set NETWORK.proxy " + proxy).exitCode, 0);
  EXPECT_EQ(Cli("config get NETWORK.proxy").output, proxy + "\n");
  const std::string listing = Cli("config get").output;
  EXPECT_NE(listing.find("\nDOWNLOAD.max_kbps=2000\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("\nNETWORK.proxy=<hidden>\n"), std::string::npos) << listing;
}

TEST_F(CliTest, StatusRollbackAndAStartThatUndoesAKilledCopy) {
  ASSERT_EQ(Login().exitCode, 0);
  ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":"2.0.0.0"})"));
  ASSERT_EQ(Cli("update --sdk-version 2.0.0.0").exitCode, 0);
  CliRun none = Cli("rollback --yes");
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.output.find("没有保留的上一版本"), std::string::npos) << none.output;
  ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":""})"));
  ASSERT_EQ(Cli("update").exitCode, 0);

  CliRun status = Cli("--json status");
  EXPECT_NE(status.output.find(R"("installed":"2.0.0.1")"), std::string::npos) << status.output;
  EXPECT_NE(status.output.find(R"("kept":"2.0.0.0")"), std::string::npos) << status.output;
  EXPECT_EQ(Cli("rollback").exitCode, 9) << "no terminal to ask, no --yes";

  CliRun back = Cli("rollback --yes");
  ASSERT_EQ(back.exitCode, 0) << back.output;
  EXPECT_NE(back.output.find("已回到版本2.0.0.0"), std::string::npos) << back.output;
  EXPECT_EQ(Cli("config get sdk_version").output, "2.0.0.0\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "install" / "lib" / "kavrin_net.dll"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "install" / "docs" / "manual"))
      << "2.0.0.0 has no such folder";

  // A copy killed after it placed a new file: the next command's start takes it out again.
  const std::filesystem::path kept = dir_ / ".devbench-previous";
  test::WriteFileBytes(kept / ".incoming" / "build.json",
                       R"({"sdkVersion":"2.0.0.0","developerId":"","forceUpdate":0,"kept":[],)"
                       R"("added":["lib/half.dll"]})");
  test::WriteFileBytes(kept / "copy-journal.json", R"({"manifest":"0"})");
  test::WriteFileBytes(dir_ / "install" / "lib" / "half.dll", "half");
  EXPECT_EQ(Cli("status").exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "install" / "lib" / "half.dll"));
  EXPECT_FALSE(std::filesystem::exists(kept / "copy-journal.json"));
  EXPECT_NE(Cli("status").output.find("保留的上一版本：2.0.0.1"), std::string::npos);
}

TEST_F(CliTest, MirrorSyncStatusAndVerify) {
  ASSERT_EQ(Login().exitCode, 0);
  const std::string mirror = (dir_ / "mirror").string();
  EXPECT_EQ(Cli("mirror sync " + mirror + " --keep 0").exitCode, 2);
  CliRun sync = Cli("mirror sync " + mirror);
  ASSERT_EQ(sync.exitCode, 0) << sync.output;
  const std::size_t start = sync.output.find("镜像已同步：版本2.0.0.1，");
  ASSERT_NE(start, std::string::npos) << sync.output;
  const std::string files =
      sync.output.substr(start + std::string("镜像已同步：版本2.0.0.1，").size());
  const std::string count = files.substr(0, files.find("个文件"));
  EXPECT_NE(sync.output.find("新取得" + count + "个"), std::string::npos) << sync.output;
  sync = Cli("mirror sync " + mirror);
  EXPECT_NE(sync.output.find("新取得0个"), std::string::npos) << sync.output;

  CliRun status = Cli("mirror status " + mirror);
  EXPECT_EQ(status.exitCode, 0);
  EXPECT_NE(status.output.find("版本2.0.0.1：" + count + "个文件，镜像中有" + count + "个"),
            std::string::npos)
      << status.output;
  EXPECT_NE(status.output.find("镜像共1个版本，" + count + "个对象"), std::string::npos)
      << status.output;

  EXPECT_EQ(Cli("mirror verify " + mirror).exitCode, 0);
  const auto folder = *std::filesystem::directory_iterator(dir_ / "mirror" / "objects");
  const auto object = *std::filesystem::directory_iterator(folder.path());
  test::WriteFileBytes(object.path(), "damaged");
  CliRun verify = Cli("mirror verify " + mirror);
  EXPECT_EQ(verify.exitCode, 11);
  EXPECT_NE(verify.output.find("已更改：objects/"), std::string::npos) << verify.output;
  EXPECT_NE(verify.output.find("镜像中1个对象已损坏，共" + count + "个"), std::string::npos)
      << verify.output;
}

}  // namespace
}  // namespace devbench
