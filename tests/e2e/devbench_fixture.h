#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/running_program.h"
#include "tests/e2e/x_display.h"
#include "tests/support/temp_dir.h"

namespace devbench::test {

class SimProcess;

// Generous, because CI machines are shared; every wait polls and ends as soon as it can.
inline constexpr std::chrono::milliseconds kTimeout{15000};

// The real devbench on a private X server, with its own runtime folder (lock and socket), its
// own application-data folder (config.ini, log, crash reports) and its own program folder.
class DevbenchE2eTest : public ::testing::Test {
 protected:
  DevbenchE2eTest();

  // Starts the X server; without a tray host when asked. Tests that need no display skip it.
  void StartDisplay(bool withTrayHost = true);
  XDisplay& display() { return *display_; }

  // Starts devbench with `args` and extra environment; its output goes to a log in the temp
  // folder, printed when the test fails.
  std::unique_ptr<RunningProgram> StartDevbench(
      const std::vector<std::string>& args,
      const std::map<std::string, std::optional<std::string>>& extraEnvironment = {});
  // True once the first instance started last runs its event loop with the tray icon shown.
  bool WaitUntilReady();

  // Runs xdotool on the test's display; its standard output.
  std::string Xdotool(const std::vector<std::string>& args);
  // The visible windows whose name matches the regular expression `name`.
  std::vector<std::string> VisibleWindows(const std::string& name);
  // The visible windows of devbench (by class: the tray icon has no name xdotool can match).
  std::vector<std::string> VisibleProgramWindows();
  struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
  };
  Geometry WindowGeometry(const std::string& window);
  bool MainWindowVisible();
  // The tray icon once embedded in the tray host (trayer maps it then), or empty.
  std::string TrayIconWindow();

  // Clicks the tray icon with mouse `button` ("1" left, "3" right).
  void ClickTrayIcon(const std::string& icon, const char* button);
  // Opens the tray menu and clicks item `index` (0 is the top one) of its `count` items.
  void ChooseTrayMenuItem(const std::string& icon, int index, int count);

  // True when `window` (an id as xdotool prints it) sits inside the tray host.
  bool IsInTray(const std::string& window);
  // Waits for the tray icon and chooses Exit, the second of the tray menu's two items.
  void ExitFromTray();
  // Success when `app` ends within the timeout with exit code 0.
  ::testing::AssertionResult EndsCleanly(RunningProgram& app);

  std::filesystem::path ConfigFile() const;
  std::filesystem::path LogFolder() const;
  // The crash reports (YYYYMMDDhhmmss.dmp) in the configuration folder.
  std::vector<std::filesystem::path> CrashReports() const;

  // Runs the program (and devbench-cli) as "nobody" from here on: everything in the test's
  // folder becomes that user's.
  void DropRights();
  // A stand-in for pkexec in the folder "bin" that records in `calls_` that a restart was asked
  // for, and starts nothing.
  void InstallPkexecStandIn();
  // devbench-cli (through `launcher_`) with `environment` added to ours; its exit code. A
  // failure adds its output to the test's.
  int Cli(const std::string& command,
          const std::map<std::string, std::optional<std::string>>& environment);

  // Prints the programs' output when the test failed.
  void TearDown() override;

  TempDir root_;
  const std::filesystem::path runtimeFolder_;
  const std::filesystem::path dataFolder_;
  // What StartDevbench runs; a test may run a copy placed beside programs of its own.
  std::filesystem::path executable_ = DEVBENCH_EXECUTABLE;
  // Words put before the program, such as setpriv to run it as another user.
  std::vector<std::string> launcher_;
  // What the stand-ins for pkexec and the SDK's programs record.
  const std::filesystem::path calls_ = root_ / "calls.log";

 private:
  std::unique_ptr<XDisplay> display_;
  std::filesystem::path readyFile_;
  std::vector<std::filesystem::path> outputs_;
};

// The keys config.ini holds after a save, in the order they are written.
std::vector<std::string> KeysOfIniFile(const std::filesystem::path& file);
// The lines of config.ini's section that point the program at the simulator's services.
std::string SimServiceLines(const SimProcess& sim);
// The value of `key` in an INI file; "<missing>" when it has none.
std::string IniValue(const std::filesystem::path& file, const std::string& key);

}  // namespace devbench::test
