/*
 * End-to-end tests of the global hot key and the tray icon on a virtual X display. HotKeyTest
 * writes a hot-key line to config.ini, probes X grabs for each lock-key variant and, where a
 * combination is given, presses it with xdotool. TrayIconTest starts the program hidden, waits
 * until the tray host embeds its icon, and drives the icon by clicks and menu items. TrayExitTest
 * exits from that menu and then checks the saved configuration, the socket and the crash reports.
 */
#include <sys/wait.h>

#include <map>
#include <optional>

#include "tests/e2e/devbench_fixture.h"

namespace devbench::test {
namespace {

// X11 keysyms and modifier masks, as a grab names them.
constexpr std::uint32_t kKeysymB = 0x62;
constexpr std::uint32_t kKeysymF12 = 0xffc9;
constexpr std::uint16_t kShift = 1;
constexpr std::uint16_t kLock = 2;
constexpr std::uint16_t kControl = 4;
constexpr std::uint16_t kAlt = 8;
constexpr std::uint16_t kNumLock = 16;  // Mod2, as Xvfb's keymap has it
// X matches modifiers exactly, so a grab must cover every Caps Lock and Num Lock state for the hot
// key to work while a lock is on; the test checks all four states.
constexpr std::uint16_t kLockVariants[] = {0, kLock, kNumLock, kLock | kNumLock};

struct Combination {
  std::uint32_t keysym;
  std::uint16_t modifiers;
};

struct HotKeyCase {
  const char* name;
  const char* configLine;  // nullptr: config.ini does not exist yet
  std::optional<Combination> grabbed;
  std::optional<Combination> notGrabbed;
  const char* press;  // xdotool's name of the combination that should show the window
};

void PrintTo(const HotKeyCase& c, std::ostream* out) { *out << c.name; }

const HotKeyCase kHotKeyCases[] = {
    {"DefaultIsAltB", nullptr, Combination{kKeysymB, kAlt}, std::nullopt, "alt+b"},
    {"ConfiguredCombinationReplacesAltB", "openToolHotKey=Ctrl+Shift+F12",
     Combination{kKeysymF12, kControl | kShift}, Combination{kKeysymB, kAlt}, "ctrl+shift+F12"},
    {"LowerCaseText", "openToolHotKey=alt+b", Combination{kKeysymB, kAlt}, std::nullopt, nullptr},
    {"KeyFirstDropsTheModifier", "openToolHotKey=B+Alt", Combination{kKeysymB, 0},
     Combination{kKeysymB, kAlt}, nullptr},
    {"EmptyTextGrabsNothing", "openToolHotKey=", std::nullopt, Combination{kKeysymB, kAlt},
     nullptr},
};

class HotKeyTest : public DevbenchE2eTest, public ::testing::WithParamInterface<HotKeyCase> {};

TEST_P(HotKeyTest, GrabsTheConfiguredCombination) {
  const HotKeyCase& c = GetParam();
  if (c.configLine) WriteFileBytes(ConfigFile(), std::string("[BASIC]\n") + c.configLine + "\n");
  StartDisplay();
  const auto app = StartDevbench({"-hide"});
  ASSERT_TRUE(WaitUntilReady());

  // X refuses a second grab of a combination: our probe failing means devbench holds it.
  for (const std::uint16_t lock : kLockVariants) {
    if (c.grabbed) {
      EXPECT_TRUE(display().KeyGrabbedByOthers(c.grabbed->keysym, c.grabbed->modifiers | lock))
          << "lock mask " << lock;
    }
    if (c.notGrabbed) {
      EXPECT_FALSE(
          display().KeyGrabbedByOthers(c.notGrabbed->keysym, c.notGrabbed->modifiers | lock))
          << "lock mask " << lock;
    }
  }
  // Pressing the combination proves the grab reaches the program: the hidden window must then
  // appear.
  if (c.press) {
    EXPECT_FALSE(MainWindowVisible());
    Xdotool({"key", c.press});
    EXPECT_TRUE(WaitUntil([this] { return MainWindowVisible(); }, kTimeout));
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, HotKeyTest, ::testing::ValuesIn(kHotKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Drives the tray icon the way a user does: trayer embeds it, xdotool clicks it.
class TrayIconTest : public DevbenchE2eTest {
 protected:
  void StartHidden(const std::map<std::string, std::optional<std::string>>& environment = {}) {
    StartDisplay();
    app_ = StartDevbench({"-hide"}, environment);
    ASSERT_TRUE(WaitUntilReady());
    // icon_ is reassigned on each poll, so it ends as the window that was found embedded.
    ASSERT_TRUE(WaitUntil([this] { return IsInTray(icon_ = TrayIconWindow()); }, kTimeout));
  }

  void ClickIcon(const char* button) { ClickTrayIcon(icon_, button); }
  void ChooseMenuItem(int index, int count) { ChooseTrayMenuItem(icon_, index, count); }

  std::unique_ptr<RunningProgram> app_;
  std::string icon_;
};

TEST_F(TrayIconTest, LeftClickShowsTheMainWindow) {
  StartHidden();
  ClickIcon("1");
  EXPECT_TRUE(WaitUntil([this] { return MainWindowVisible(); }, kTimeout));
}

TEST_F(TrayIconTest, MenuShowWindowShowsTheMainWindow) {
  StartHidden();
  // The first of the two tray menu items.
  ChooseMenuItem(0, 2);
  EXPECT_TRUE(WaitUntil([this] { return MainWindowVisible(); }, kTimeout));
}

TEST_F(TrayIconTest, ComesBackWhenTheTrayHostRestarts) {
  StartHidden();
  // The icon must be embedded again in the restarted host.
  ASSERT_TRUE(display().RestartTrayHost());
  EXPECT_TRUE(WaitUntil([this] { return IsInTray(TrayIconWindow()); }, kTimeout));
}

TEST_F(DevbenchE2eTest, TrayIconAppearsWhenATrayHostStartsLater) {
  // There is no tray host at start; the restart below brings one up after the program is ready.
  StartDisplay(false);
  const auto app = StartDevbench({"-hide"});
  ASSERT_TRUE(WaitUntilReady());
  ASSERT_TRUE(display().RestartTrayHost());
  EXPECT_TRUE(WaitUntil([this] { return IsInTray(TrayIconWindow()); }, kTimeout));
}

// Exiting from the tray while a worker is busy (an update) must end the process just as cleanly.
class TrayExitTest : public TrayIconTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TrayExitTest, EndsTheProcessAndSavesTheConfiguration) {
  if (GetParam()) {
    // The variable keeps a worker busy while the exit is chosen.
    StartHidden({{"DEVBENCH_TEST_BUSY_WORKER", "1"}});
  } else {
    StartHidden();
  }
  // Saved at start already; gone now, so only the exit's save can bring it back.
  ASSERT_TRUE(std::filesystem::remove(ConfigFile()));
  // The second of the two menu items ends the program.
  ChooseMenuItem(1, 2);
  const std::optional<int> status = app_->Wait(kTimeout);
  ASSERT_TRUE(status) << "still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  const std::vector<std::string> saveOrder = {
      "install_path",
      "sdk_version",
      "force_update",
      "language_index",
      "bBootAutoStart",
      "openToolHotKey",
      "client_id",
      "login_url",
      "query_developer_info_url",
      "check_sdk_update_url",
      "upload_need_update_file_info_url",
      "download_offline_package_url",
      "vq_download_url",
      "deveoper_name",
      "developer_id",
      "access_token",
      "refresh_token",
      "access_token_end_time",
      "enabled",
      "first_check_seconds",
      "interval_seconds",
      "skipped_version",
      "connections",
      "max_kbps",
      "mirror_url",
      "request_timeout_seconds",
      "proxy",
      "ca_file",
      "keep_previous",
  };
  // The keys must appear in exactly this order in the file that the exit wrote.
  EXPECT_EQ(KeysOfIniFile(ConfigFile()), saveOrder);
  // The exit removes the instance socket.
  EXPECT_FALSE(std::filesystem::exists(runtimeFolder_ / "TARNDEVBENCHMAINFRAME"));
  EXPECT_TRUE(CrashReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Workers, TrayExitTest, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "WhileAWorkerIsBusy" : "Idle");
});

}  // namespace
}  // namespace devbench::test
