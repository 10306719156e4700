#include <json/reader.h>

#include <sstream>

#include "tests/e2e/devbench_fixture.h"
#include "tests/support/vendor_sim_process.h"

namespace devbench::test {
namespace {

// Trays draw icons at 16 to 48 pixels; every window of ours is larger.
constexpr int kMaxTrayIconSize = 64;

// A session bus of the test's own, on which only what the test starts answers (no service can be
// started on demand), and a stand-in for the desktop's notification service that records what it
// is asked to show.
class NotificationBus {
 public:
  explicit NotificationBus(const std::filesystem::path& folder)
      : socket_(folder / "bus"), record_(folder / "notifications.jsonl") {
    const std::filesystem::path config = folder / "bus.conf";
    WriteFileBytes(config, "<busconfig><type>session</type><listen>unix:path=" + socket_.string() +
                               "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                               "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                               "</busconfig>\n");
    daemon_ = std::make_unique<RunningProgram>(
        std::vector<std::string>{"dbus-daemon", "--config-file=" + config.string(), "--nofork",
                                 "--nopidfile"},
        EnvironmentWith({}), folder / "dbus-daemon.log");
    WaitUntil([&] { return std::filesystem::exists(socket_); }, kTimeout);
  }

  std::string Address() const { return "unix:path=" + socket_.string(); }

  // Starts the stand-in; true once it owns the service's name.
  bool StartService() {
    service_ = std::make_unique<RunningProgram>(
        std::vector<std::string>{DEVBENCH_FAKE_NOTIFICATIONS, record_.string()},
        EnvironmentWith({{"DBUS_SESSION_BUS_ADDRESS", Address()}}),
        record_.parent_path() / "fake-notifications.log");
    return WaitUntil([&] { return std::filesystem::exists(record_); }, kTimeout);
  }

  // Every notification asked for so far.
  std::vector<Json::Value> Notifications() const {
    std::vector<Json::Value> found;
    std::istringstream in(ReadFileBytes(record_));
    for (std::string line; std::getline(in, line);) {
      Json::Value value;
      std::istringstream text(line);
      if (Json::parseFromStream(Json::CharReaderBuilder(), text, &value, nullptr)) {
        found.push_back(value);
      }
    }
    return found;
  }

  // The user clicks the latest notification: the service sends its "default" action, or the
  // one named.
  bool ClickLatest(const std::string& action = "default") const {
    int code = -1;
    RunForOutput({"dbus-send", "--bus=" + Address(), "--print-reply",
                  "--dest=org.freedesktop.Notifications", "/devbench/FakeNotifications",
                  "org.devbench.FakeNotifications.Choose", "string:" + action},
                 EnvironmentWith({}), kTimeout, &code);
    return code == 0;
  }

 private:
  const std::filesystem::path socket_;
  const std::filesystem::path record_;
  std::unique_ptr<RunningProgram> daemon_;
  std::unique_ptr<RunningProgram> service_;
};

// A developer signed in with 2.0.0.0 installed, the tray program started hidden, checking one
// second after start and then every `interval` seconds.
class BackgroundCheckE2eTest : public DevbenchE2eTest {
 protected:
  BackgroundCheckE2eTest() : bus_(root_.path()) {}

  void Prepare(int enabled, int interval) {
    ASSERT_TRUE(sim_.started());
    std::filesystem::create_directories(root_ / "install");
    WriteFileBytes(root_ / "install" / "all_file_json.json", "{}");
    WriteFileBytes(ConfigFile(), "[BASIC]\ninstall_path=" + (root_ / "install").string() +
                                     "/\nsdk_version=2.0.0.0\n" + SimServiceLines(sim_) +
                                     // A developer the program knows gets no first-run guide.
                                     "developer_id=0000000100000002\n[BACKGROUND_CHECK]\nenabled=" +
                                     std::to_string(enabled) +
                                     "\nfirst_check_seconds=1\ninterval_seconds=" +
                                     std::to_string(interval) + "\n");
    ASSERT_EQ(Cli("login dev1@example.com <<'END'\nPassw0rd!\nEND",
                  {{"DEVBENCH_COMMON_APPDATA", dataFolder_.string()},
                   {"CURL_CA_BUNDLE", sim_.ca_file().string()}}),
              0);
  }

  // Starts the program, hidden unless `args` say otherwise, playing `script`.
  std::unique_ptr<RunningProgram> Start(const std::string& script = {},
                                        const std::vector<std::string>& args = {"-hide"}) {
    requestsBefore_ = Requests("update_check");
    WriteFileBytes(root_ / "script", script);
    StartDisplay();
    std::unique_ptr<RunningProgram> app =
        StartDevbench(args, {{"CURL_CA_BUNDLE", sim_.ca_file().string()},
                             {"DBUS_SESSION_BUS_ADDRESS", bus_.Address()},
                             {"DEVBENCH_TEST_SCRIPT", (root_ / "script").string()}});
    EXPECT_TRUE(WaitUntilReady());
    return app;
  }

  std::size_t Requests(const std::string& route) const {
    std::size_t count = 0;
    for (const Json::Value& line : sim_.Log()) count += line["route"].asString() == route;
    return count;
  }
  // Checks the program made since it started.
  std::size_t ChecksSinceStart() const { return Requests("update_check") - requestsBefore_; }

  // How many times the log has `line`.
  std::size_t LogLines(const std::string& line) const {
    std::size_t count = 0;
    std::error_code ec;
    for (const auto& file : std::filesystem::directory_iterator(LogFolder(), ec)) {
      std::istringstream in(ReadFileBytes(file.path()));
      for (std::string text; std::getline(in, text);) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        count += text.ends_with("] " + line);
      }
    }
    return count;
  }

  // The program's visible windows bigger than a tray icon: its main window and dialogs.
  std::vector<std::string> OpenWindows() {
    std::vector<std::string> open;
    for (const std::string& window : VisibleProgramWindows()) {
      const Geometry geometry = WindowGeometry(window);
      if (geometry.width > kMaxTrayIconSize || geometry.height > kMaxTrayIconSize) {
        open.push_back(window);
      }
    }
    return open;
  }

  SimProcess sim_;
  NotificationBus bus_;
  std::size_t requestsBefore_ = 0;
};

struct BackgroundCase {
  const char* name;
  const char* offerVersion;  // the build the simulator offers; "" the newest, 2.0.0.1
  const char* faults;
  bool tokenExpired;  // the stored access token has expired, so a check renews it first
  int enabled;
  const char* logLine;  // what each check writes
  std::size_t notifications;
  bool asksTheService;
};

void PrintTo(const BackgroundCase& c, std::ostream* out) { *out << c.name; }

const BackgroundCase kCases[] = {
    {"NewBuildIsAnnouncedOnce", "", nullptr, false, 1, "后台检查更新：有新版本 2.0.0.1", 1, true},
    {"CurrentBuildIsNotAnnounced", "2.0.0.0", nullptr, false, 1, "后台检查更新：已是最新", 0, true},
    {"UnrenewableTokenSkipsWithoutADialog", "",
     R"({"faults":[{"route":"token","fault":"expired_token"}]})", true, 1,
     "后台检查更新：跳过（无法静默续期登录）", 0, false},
    {"TurnedOffChecksNothing", "", nullptr, false, 0, "后台检查更新：跳过（已关闭）", 0, false},
};

class BackgroundCheckCaseTest : public BackgroundCheckE2eTest,
                                public ::testing::WithParamInterface<BackgroundCase> {};

TEST_P(BackgroundCheckCaseTest, ChecksSilentlyAndAnnouncesANewBuildOnce) {
  const BackgroundCase& c = GetParam();
  ASSERT_TRUE(bus_.StartService());
  Prepare(c.enabled, 1);
  ASSERT_TRUE(sim_.SetSettings(std::string(R"({"offer_version":")") + c.offerVersion + "\"}"));
  if (c.faults) {
    ASSERT_TRUE(sim_.SetFaults(c.faults));
  }
  if (c.tokenExpired) {
    ASSERT_EQ(Cli("config set access_token_end_time 0",
                  {{"DEVBENCH_COMMON_APPDATA", dataFolder_.string()}}),
              0);
  }
  const std::string refreshToken = IniValue(ConfigFile(), "refresh_token");
  const auto app = Start();

  // Three checks: the same build offered again must not be announced again.
  ASSERT_TRUE(WaitUntil([&] { return LogLines(c.logLine) >= 3; }, kTimeout))
      << ReadFileBytes(ConfigFile());
  const std::vector<Json::Value> shown = bus_.Notifications();
  ASSERT_EQ(shown.size(), c.notifications);
  if (!shown.empty()) {
    EXPECT_EQ(shown[0]["body"].asString(), "发现新版本2.0.0.1，点击查看");
    EXPECT_EQ(shown[0]["summary"].asString(), "开发者工具盒");
    EXPECT_EQ(shown[0]["actions"][0].asString(), "default");
  }
  EXPECT_EQ(ChecksSinceStart() > 0, c.asksTheService);
  EXPECT_TRUE(OpenWindows().empty()) << "a window or dialog opened";
  EXPECT_EQ(IniValue(ConfigFile(), "refresh_token"), refreshToken);
  EXPECT_EQ(IniValue(ConfigFile(), "sdk_version"), "2.0.0.0");
  EXPECT_EQ(IniValue(ConfigFile(), "force_update"), "0");
}

INSTANTIATE_TEST_SUITE_P(Cases, BackgroundCheckCaseTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackgroundCheckE2eTest, ClickingTheNotificationOpensTheUpdatePage) {
  ASSERT_TRUE(bus_.StartService());
  // One check only, so that the next one on the service is the user's own.
  Prepare(1, 3600);
  // The button that starts a check is on the update page only.
  const auto app = Start("click btn_right_check_update\n");
  ASSERT_TRUE(WaitUntil([&] { return bus_.Notifications().size() == 1; }, kTimeout));
  EXPECT_FALSE(MainWindowVisible());
  EXPECT_EQ(ChecksSinceStart(), 1u);

  ASSERT_TRUE(bus_.ClickLatest());
  EXPECT_TRUE(WaitUntil([&] { return MainWindowVisible(); }, kTimeout));
  EXPECT_TRUE(WaitUntil([&] { return ChecksSinceStart() == 2; }, kTimeout));
}

TEST_F(BackgroundCheckE2eTest, ASkippedBuildIsNotAnnouncedAgainButAnotherOneIs) {
  ASSERT_TRUE(bus_.StartService());
  Prepare(1, 1);
  {
    const auto app = Start();
    ASSERT_TRUE(WaitUntil([&] { return bus_.Notifications().size() == 1; }, kTimeout));
    EXPECT_EQ(bus_.Notifications()[0]["actions"][2].asString(), "skip");
    EXPECT_EQ(bus_.Notifications()[0]["actions"][3].asString(), "跳过此版本");
    ASSERT_TRUE(bus_.ClickLatest("skip"));
    ASSERT_TRUE(WaitUntil([&] { return IniValue(ConfigFile(), "skipped_version") == "2.0.0.1"; },
                          kTimeout));
    EXPECT_FALSE(MainWindowVisible()) << "skipping opens nothing";
    ASSERT_NO_FATAL_FAILURE(ExitFromTray());
    ASSERT_TRUE(EndsCleanly(*app));
  }
  // A new start checks again and again, and keeps quiet about the skipped build.
  const std::size_t lines = LogLines("后台检查更新：有新版本 2.0.0.1");
  const auto app = Start();
  ASSERT_TRUE(
      WaitUntil([&] { return LogLines("后台检查更新：有新版本 2.0.0.1") >= lines + 2; }, kTimeout));
  EXPECT_EQ(bus_.Notifications().size(), 1u);
  // Another build skipped instead: this one is announced again.
  ASSERT_EQ(Cli("config set BACKGROUND_CHECK.skipped_version 2.0.0.0",
                {{"DEVBENCH_COMMON_APPDATA", dataFolder_.string()}}),
            0);
  EXPECT_TRUE(WaitUntil([&] { return bus_.Notifications().size() == 2; }, kTimeout));
}

TEST_F(BackgroundCheckE2eTest, WithoutANotificationServiceTheTrayIconTellsAndOpensTheUpdatePage) {
  // The bus runs, but nobody owns the notification service's name.
  Prepare(1, 3600);
  const auto app = Start("click btn_right_check_update\n");
  ASSERT_TRUE(WaitUntil([&] { return LogLines("后台检查更新：有新版本 2.0.0.1") == 1; }, kTimeout));
  // The tray icon's message is a window of its own beside the icon.
  std::vector<std::string> message;
  ASSERT_TRUE(WaitUntil([&] { return !(message = OpenWindows()).empty(); }, kTimeout));
  ASSERT_EQ(message.size(), 1u);
  EXPECT_FALSE(MainWindowVisible());

  Xdotool({"mousemove", "--window", message[0], "20", "20", "click", "1"});
  EXPECT_TRUE(WaitUntil([&] { return MainWindowVisible(); }, kTimeout));
  EXPECT_TRUE(WaitUntil([&] { return ChecksSinceStart() == 2; }, kTimeout));
}

TEST_F(BackgroundCheckE2eTest, WithoutANotificationServiceTheTrayMenuSkipsAndTheWindowUndoes) {
  Prepare(1, 3600);
  const auto app = Start(
      "click btn_left_check_update\nwait txt_skipped_version 已跳过版本2.0.0.1\n"
      "click link_undo_skip\n");
  // The message at the tray icon.
  ASSERT_TRUE(WaitUntil([&] { return !OpenWindows().empty(); }, kTimeout));
  std::string icon;
  ASSERT_TRUE(WaitUntil([&] { return IsInTray(icon = TrayIconWindow()); }, kTimeout));

  // Right-clicked while the message shows, the icon opens its menu, not the window: the entry
  // that skips the build stands between "打开主界面" and "退出".
  ASSERT_NO_FATAL_FAILURE(ChooseTrayMenuItem(icon, 1, 3));
  ASSERT_TRUE(
      WaitUntil([&] { return IniValue(ConfigFile(), "skipped_version") == "2.0.0.1"; }, kTimeout));
  EXPECT_EQ(LogLines("已跳过版本2.0.0.1"), 1u);
  EXPECT_FALSE(MainWindowVisible());

  // Nothing is left to skip, so the menu has its two items again. The window's update page says
  // which build is skipped, and its link takes that back.
  ASSERT_NO_FATAL_FAILURE(ChooseTrayMenuItem(icon, 0, 2));
  EXPECT_TRUE(
      WaitUntil([&] { return IniValue(ConfigFile(), "skipped_version").empty(); }, kTimeout));
  EXPECT_TRUE(WaitUntil([&] { return LogLines("已撤销跳过版本2.0.0.1") == 1; }, kTimeout));
}

TEST_F(BackgroundCheckE2eTest, StaysAwayWhileTheUpdatePageHasACheckOnScreen) {
  ASSERT_TRUE(bus_.StartService());
  Prepare(1, 1);
  // The window opens at start; the user checks, and the offered build stays on screen.
  const auto app = Start("click btn_left_check_update\nclick btn_right_check_update\n", {});
  ASSERT_TRUE(WaitUntil([&] { return LogLines("后台检查更新：跳过（窗口正在检测或更新）") >= 2; },
                        kTimeout));
  // The user's check, and at most one background check from before the user's.
  EXPECT_LE(ChecksSinceStart(), 2u);
}

TEST_F(BackgroundCheckE2eTest, TrayExitDoesNotWaitForAStalledCheck) {
  ASSERT_TRUE(bus_.StartService());
  Prepare(1, 3600);
  ASSERT_TRUE(
      sim_.SetFaults(R"({"faults":[{"route":"update_check","fault":"stall","ms":120000}]})"));
  const auto app = Start();
  ASSERT_TRUE(WaitUntil([&] { return ChecksSinceStart() == 1; }, kTimeout));
  ASSERT_NO_FATAL_FAILURE(ExitFromTray());

  EXPECT_TRUE(EndsCleanly(*app));
  EXPECT_TRUE(CrashReports().empty());
  EXPECT_TRUE(bus_.Notifications().empty());
}

}  // namespace
}  // namespace devbench::test
