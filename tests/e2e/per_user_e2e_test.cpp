#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "tests/e2e/devbench_fixture.h"
#include "tests/support/vendor_sim_process.h"

namespace devbench::test {
namespace {

// An ordinary user on a machine whose shared folders only root may write, with none of the
// folder overrides: the program settles in the user's own folders and never asks for root.
class PerUserTest : public DevbenchE2eTest {
 protected:
  std::map<std::string, std::optional<std::string>> UserEnvironment() {
    return {
        {"HOME", home_.string()},
        {"XDG_DATA_HOME", std::nullopt},
        {"XDG_CONFIG_HOME", std::nullopt},
        {"DEVBENCH_COMMON_APPDATA", std::nullopt},
        {"DEVBENCH_PROGRAM_FILES", std::nullopt},
        {"DEVBENCH_AUTOSTART_DIR", std::nullopt},
        {"CURL_CA_BUNDLE", caFile_.string()},
        {"DEVBENCH_RECORD_FILE", calls_.string()},
        {"DEVBENCH_TEST_SCRIPT", (root_ / "script").string()},
        {"PATH", (root_ / "bin").string() + ":" + std::getenv("PATH")},
    };
  }

  // Plays `steps` in a new instance until `done` holds, then ends it from the tray: the program
  // runs on after an update or an import.
  void RunUntil(const std::string& steps, const std::function<bool()>& done) {
    WriteFileBytes(root_ / "script", steps);
    const auto app = StartDevbench({}, UserEnvironment());
    ASSERT_TRUE(WaitUntilReady());
    // Several dialogs, a sign-in and a whole update: longer than a single step.
    ASSERT_TRUE(WaitUntil(done, 4 * kTimeout));
    ASSERT_NO_FATAL_FAILURE(ExitFromTray());
    EXPECT_TRUE(EndsCleanly(*app));
  }

  const std::filesystem::path caFile_ = root_ / "ca.pem";
  const std::filesystem::path home_ = root_ / "home";
  const std::filesystem::path sdkFolder_ = home_ / ".local/share/tarnvale/sdk";
  const std::filesystem::path config_ = sdkFolder_ / "config.ini";
  const std::filesystem::path install_ = home_ / ".local/opt/tarnvale/sdk/";
  const std::filesystem::path entry_ = home_ / ".config/autostart/devbench.desktop";
};

TEST_F(PerUserTest, SignsInUpdatesImportsAndStartsWithTheSystemWithoutRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "becoming an ordinary user needs root";
  SimProcess sim;
  ASSERT_TRUE(sim.started());
  // Only the services' addresses: no developer yet, so the first-run guide opens.
  WriteFileBytes(config_, "[BASIC]\n" + SimServiceLines(sim));
  InstallPkexecStandIn();
  // The simulator's folder is root's alone.
  std::filesystem::copy_file(sim.ca_file(), caFile_);
  StartDisplay();
  DropRights();

  RunUntil(
      "click btn_developer_login\n"
      "type edit_user_name dev1@example.com\n"
      "type edit_password Passw0rd!\n"
      "click btn_ok\n"
      "click btn_settings\n"
      "click ck_auto_start\n"
      "click btn_close\n"
      "click btn_left_check_update\n"
      "click btn_right_check_update\n"
      "click btn_update_now\n"
      // The install-path dialog, proposing the per-user folder.
      "click btn_ok\n",
      [&] {
        const std::string version = IniValue(config_, "sdk_version");
        return !version.empty() && version != "<missing>";
      });
  EXPECT_EQ(IniValue(config_, "install_path"), install_.string());
  EXPECT_NE(IniValue(config_, "sdk_version"), "");
  EXPECT_EQ(IniValue(config_, "bBootAutoStart"), "1");
  EXPECT_TRUE(std::filesystem::exists(install_ / "all_file_json.json"));
  EXPECT_NE(ReadFileBytes(entry_).find("X-GNOME-Autostart-enabled=true"), std::string::npos)
      << ReadFileBytes(entry_);

  const std::filesystem::path package = root_ / "package.zip";
  ASSERT_EQ(Cli("offline-download '" + package.string() + "'", UserEnvironment()), 0);
  RunUntil(
      "click btn_settings\n"
      "click ck_auto_start\n"
      "click btn_close\n"
      "click btn_mainmenu\n"
      "menu 导入离线包\n"
      "type edit_file_path " +
          package.string() +
          "\n"
          "click btn_start_import\n"
          // Yes, over the SDK the update installed.
          "click btn_ok\n",
      // The import signs the developer out.
      [&] { return IniValue(config_, "refresh_token") == ""; });
  EXPECT_NE(IniValue(config_, "sdk_version"), "");
  // The import signs the developer out.
  EXPECT_EQ(IniValue(config_, "refresh_token"), "");
  EXPECT_EQ(IniValue(config_, "bBootAutoStart"), "0");
  EXPECT_NE(ReadFileBytes(entry_).find("Hidden=true"), std::string::npos) << ReadFileBytes(entry_);

  const std::string calls = ReadFileBytes(calls_);
  EXPECT_EQ(calls.find("pkexec"), std::string::npos) << calls;
  std::string log;
  for (const auto& file : std::filesystem::directory_iterator(sdkFolder_ / "log")) {
    log += ReadFileBytes(file.path());
  }
  EXPECT_NE(log.find("per-user setup ("), std::string::npos) << log;
}

}  // namespace
}  // namespace devbench::test
