#include <unistd.h>

#include <fstream>
#include <functional>

#include "tests/e2e/devbench_fixture.h"
#include "tests/support/recording_program.h"
#include "tests/support/vendor_sim_process.h"

namespace devbench::test {
namespace {

// The ends of the process that run through the tray frame: the tray's exit after an update or an
// import (which leave the program running), a restart after the settings, and the tray's exit
// during a download. Each drives the real program with a script of a user's steps and watches the
// process end.
struct ExitCase {
  const char* name;
  std::vector<std::string> simArgs;
  bool signIn = false;
  bool offlinePackage = false;  // downloaded beforehand with devbench-cli
  std::vector<std::string> script;
  bool needsAdministrator = true;  // false: the case runs as an ordinary user
  // Exit from the tray once the simulator saw a request on this route, or once a window with
  // this title shows; both nullptr: no exit from the tray.
  const char* trayExitAfterRoute = nullptr;
  const char* trayExitAfterWindow = nullptr;
  const char* recordedCall;  // what the SDK's setup or the pkexec stand-in must have recorded
  std::function<void(const std::filesystem::path& config)> checkConfig;
  // The installation folder exists and only root may write it.
  bool rootOwnedInstallation = false;
  // devbench-cli commands run while the program waits for the tray exit.
  std::vector<std::string> cliMeanwhile = {};
  // Exit from the tray once the update or import ran its last program, the setup
  // (`recordedCall`): the program must still be there.
  bool trayExitAfterInstall = false;
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

const std::vector<std::string> kStartUpdate = {
    "click btn_left_check_update",
    "click btn_right_check_update",
    "click btn_update_now",
};

void ExpectInstalled(const std::filesystem::path& config) {
  EXPECT_NE(IniValue(config, "sdk_version"), "");
  EXPECT_NE(IniValue(config, "sdk_version"), "<missing>");
}

const ExitCase kExitCases[] = {
    // The program is the package's: an update or an import places the SDK's tool/devbench
    // files like the rest, hands over to nobody, and the program runs on until the tray ends it.
    {.name = "UpdateLeavesTheProgramRunning",
     .simArgs = {},
     .signIn = true,
     .script = kStartUpdate,
     .recordedCall = "tool/devbench/setup.exe /DeveloperID=0000000100000002",
     .checkConfig = ExpectInstalled,
     .trayExitAfterInstall = true},
    {.name = "OfflineImportLeavesTheProgramRunning",
     .simArgs = {},
     .signIn = true,
     .offlinePackage = true,
     .script = {"click btn_mainmenu", "menu 导入离线包", "type edit_file_path {package}",
                "click btn_start_import"},
     .recordedCall = "tool/devbench/setup.exe /DeveloperID=0000000100000002",
     .checkConfig =
         [](const std::filesystem::path& config) {
           ExpectInstalled(config);
           // The import signs the developer out.
           EXPECT_EQ(IniValue(config, "refresh_token"), "");
         },
     .trayExitAfterInstall = true},
    {"LanguageChangeRestarts",
     {},
     false,
     false,
     {"click btn_settings", "key cbx_lang Down", "click btn_ok"},
     false,
     nullptr,
     nullptr,
     // The restarted instance must find the same single-instance lock.
     "XDG_RUNTIME_DIR=",
     [](const std::filesystem::path& config) {
       EXPECT_EQ(IniValue(config, "language_index"), "1");
     }},
    // An ordinary user whose own folders would do, facing a machine-wide installation.
    {"AutostartFacingARootOwnedInstallationRestartsElevated",
     {},
     false,
     false,
     {"click btn_settings", "click ck_auto_start", "click btn_ok"},
     false,
     nullptr,
     nullptr,
     // The elevated instance starts; this user's own folders are not handed to root.
     "pkexec env",
     [](const std::filesystem::path& config) {
       EXPECT_EQ(IniValue(config, "bBootAutoStart"), "0");
     },
     true},
    {"TrayExitDuringAStalledDownload",
     {"--fault", "files:stall:120000"},
     true,
     false,
     kStartUpdate,
     true,
     "files",
     nullptr,
     nullptr,
     [](const std::filesystem::path& config) {
       EXPECT_EQ(IniValue(config, "sdk_version"), "");
       EXPECT_NE(IniValue(config, "refresh_token"), "");
     }},
    // Another process signs out and turns the background check off while the program updates:
    // the program's own saves, the one at its exit included, leave both as they were made.
    {.name = "CommandLineChangesDuringAnUpdateStay",
     .simArgs = {"--fault", "files:stall:120000"},
     .signIn = true,
     .script = kStartUpdate,
     .trayExitAfterRoute = "files",
     .recordedCall = nullptr,
     .checkConfig =
         [](const std::filesystem::path& config) {
           EXPECT_EQ(IniValue(config, "refresh_token"), "");
           EXPECT_EQ(IniValue(config, "enabled"), "0");
         },
     .cliMeanwhile = {"logout", "config set BACKGROUND_CHECK.enabled 0"}},
    // A modal dialog over the main window leaves the tray menu usable.
    {"TrayExitWhileTheSettingsAreOpen",
     {},
     false,
     false,
     {"click btn_settings"},
     false,
     nullptr,
     "^设 置$",
     nullptr,
     [](const std::filesystem::path& config) {
       EXPECT_EQ(IniValue(config, "language_index"), "0");
     }},
};

class ExitPathTest : public DevbenchE2eTest, public ::testing::WithParamInterface<ExitCase> {
 protected:
  std::map<std::string, std::optional<std::string>> ProgramEnvironment(const SimProcess& sim) {
    return {
        {"CURL_CA_BUNDLE", sim.ca_file().string()},
        {"DEVBENCH_RECORD_FILE", calls_.string()},
        {"DEVBENCH_TEST_SCRIPT", (root_ / "script").string()},
        // The SDK's programs are Windows programs, run as where Wine is installed.
        {"PATH", (root_ / "bin").string() + ":" + PathWithWine()},
    };
  }

  void WriteConfig(const SimProcess& sim) {
    WriteFileBytes(ConfigFile(), "[BASIC]\ninstall_path=" + (root_ / "install").string() + "/\n" +
                                     SimServiceLines(sim) +
                                     // A developer the program knows gets no first-run guide.
                                     "developer_id=0000000100000002\n");
  }

  // devbench-cli with the program's configuration; its exit code.
  int Cli(const SimProcess& sim, const std::string& command) {
    return DevbenchE2eTest::Cli(command, {{"DEVBENCH_COMMON_APPDATA", dataFolder_.string()},
                                          {"CURL_CA_BUNDLE", sim.ca_file().string()}});
  }
};

TEST_P(ExitPathTest, EndsCleanlyAndSavesTheConfiguration) {
  const ExitCase& c = GetParam();
  const bool root = geteuid() == 0;
  if (c.needsAdministrator && !root) GTEST_SKIP() << "the update area needs root here";

  SimProcess sim(c.simArgs);
  ASSERT_TRUE(sim.started());
  WriteConfig(sim);
  InstallPkexecStandIn();
  if (c.signIn) {
    ASSERT_EQ(Cli(sim, "login dev1@example.com <<'END'\nPassw0rd!\nEND"), 0);
  }
  const std::filesystem::path package = root_ / "package.zip";
  if (c.offlinePackage) {
    ASSERT_EQ(Cli(sim, "offline-download '" + package.string() + "'"), 0);
  }
  std::string script;
  for (std::string step : c.script) {
    if (const std::size_t at = step.find("{package}"); at != std::string::npos) {
      step.replace(at, 9, package.string());
    }
    script += step + "\n";
  }
  WriteFileBytes(root_ / "script", script);

  StartDisplay();
  if (!c.needsAdministrator && root) DropRights();
  if (c.rootOwnedInstallation) {
    // Made by us, so root's when we are root; read-only, so refused to us as well otherwise.
    std::filesystem::create_directory(root_ / "install");
    std::filesystem::permissions(root_ / "install", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_exec |
                                                        std::filesystem::perms::others_read |
                                                        std::filesystem::perms::others_exec);
  }
  const auto app = StartDevbench({}, ProgramEnvironment(sim));
  ASSERT_TRUE(WaitUntilReady());

  if (c.trayExitAfterRoute) {
    // The stalled file holds the update inside its download step.
    ASSERT_TRUE(WaitUntil(
        [&] {
          for (const Json::Value& line : sim.Log()) {
            if (line["route"].asString() == c.trayExitAfterRoute) return true;
          }
          return false;
        },
        kTimeout));
  }
  for (const std::string& command : c.cliMeanwhile) ASSERT_EQ(Cli(sim, command), 0) << command;
  if (c.trayExitAfterWindow) {
    ASSERT_TRUE(
        WaitUntil([&] { return !VisibleWindows(c.trayExitAfterWindow).empty(); }, kTimeout));
  }
  if (c.trayExitAfterInstall) {
    ASSERT_TRUE(WaitUntil(
        [&] { return ReadFileBytes(calls_).find(c.recordedCall) != std::string::npos; }, kTimeout))
        << ReadFileBytes(calls_);
  }
  if (c.trayExitAfterRoute || c.trayExitAfterWindow || c.trayExitAfterInstall) {
    ASSERT_NO_FATAL_FAILURE(ExitFromTray());
  }

  ASSERT_TRUE(EndsCleanly(*app));
  c.checkConfig(ConfigFile());
  EXPECT_TRUE(CrashReports().empty());
  if (c.recordedCall) {
    // A program started without waiting (pkexec) may need a moment to record itself.
    EXPECT_TRUE(WaitUntil(
        [&] { return ReadFileBytes(calls_).find(c.recordedCall) != std::string::npos; }, kTimeout))
        << ReadFileBytes(calls_);
  }
}

// The update waits for the old version's uninstaller however long it takes; the tray's exit does
// not: the process ends, and the uninstaller runs on.
TEST_F(ExitPathTest, TrayExitDoesNotWaitForTheUninstaller) {
  if (geteuid() != 0) GTEST_SKIP() << "the update area needs root here";
  SimProcess sim;
  ASSERT_TRUE(sim.started());
  WriteConfig(sim);
  ASSERT_EQ(Cli(sim, "login dev1@example.com <<'END'\nPassw0rd!\nEND"), 0);
  ASSERT_TRUE(sim.SetSettings(R"({"offer_version":"2.0.0.0"})"));
  ASSERT_EQ(Cli(sim, "update --sdk-version 2.0.0.0"), 0);
  ASSERT_TRUE(sim.SetSettings(R"({"offer_version":""})"));
  // It waits for the test, four times as long as the exit may take, then records its end.
  const auto started = root_ / "uninstaller-started";
  const auto go = root_ / "go";
  WriteFileBytes(root_ / "install" / "uninstall.exe",
                 "#!/bin/sh\ntouch '" + started.string() + "'\ni=0\nwhile [ ! -e '" + go.string() +
                     "' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n" +
                     "echo 'uninstaller ended' >> '" + calls_.string() + "'\n");
  std::string script;
  for (const std::string& step : kStartUpdate) script += step + "\n";
  WriteFileBytes(root_ / "script", script);

  StartDisplay();
  const auto app = StartDevbench({}, ProgramEnvironment(sim));
  ASSERT_TRUE(WaitUntilReady());
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(started); }, kTimeout));
  ASSERT_NO_FATAL_FAILURE(ExitFromTray());
  EXPECT_TRUE(EndsCleanly(*app));
  EXPECT_EQ(ReadFileBytes(calls_).find("uninstaller ended"), std::string::npos);
  WriteFileBytes(go, "");
  EXPECT_TRUE(WaitUntil(
      [&] { return ReadFileBytes(calls_).find("uninstaller ended") != std::string::npos; },
      kTimeout))
      << "it ran on";
}

INSTANTIATE_TEST_SUITE_P(Exits, ExitPathTest, ::testing::ValuesIn(kExitCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace devbench::test
