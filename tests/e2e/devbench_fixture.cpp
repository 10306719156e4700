/*
 * Runs the real devbench binary on a private X server, with every folder it touches inside one
 * temporary root, and drives and inspects it through xdotool. StartDisplay must come before
 * StartDevbench, Xdotool or IsInTray: the last two dereference display_, and StartDevbench passes
 * no DISPLAY without it. Each StartDevbench call adds a numbered log and a ready file, and
 * WaitUntilReady watches the newest of these. Tray helpers pick windows by class, geometry and
 * whether they were there before a click. DropRights fills launcher_, which both StartDevbench and
 * Cli put in front of what they run.
 */
#include "tests/e2e/devbench_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

#include "tests/support/vendor_sim_process.h"

namespace devbench::test {
namespace {

// Anchored at both ends, so xdotool matches only this exact title and not longer names that
// contain it.
constexpr char kMainWindowTitle[] = "^开发者工具盒$";
// Trays draw icons at 16 to 48 pixels; every other window of ours is larger.
constexpr int kMaxTrayIconSize = 64;
// The tray menu's items are 32 pixels high; room for a frame.
constexpr int kMaxMenuItemHeight = 48;

// Blank lines are dropped, so empty xdotool output gives an empty vector rather than one empty id.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace

// root_ is declared before these members and so is built first; only the runtime folder is created
// here, with owner-only rights.
DevbenchE2eTest::DevbenchE2eTest() : runtimeFolder_(root_ / "run"), dataFolder_(root_ / "data") {
  std::filesystem::create_directory(runtimeFolder_);
  std::filesystem::permissions(runtimeFolder_, std::filesystem::perms::owner_all);
}

void DevbenchE2eTest::StartDisplay(bool withTrayHost) {
  display_ = std::make_unique<XDisplay>(withTrayHost);
  ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start";
  ASSERT_EQ(display_->HasTrayHost(), withTrayHost) << "trayer did not take the tray";
}

std::unique_ptr<RunningProgram> DevbenchE2eTest::StartDevbench(
    const std::vector<std::string>& args,
    const std::map<std::string, std::optional<std::string>>& extraEnvironment) {
  // The index is the number of earlier starts, so the first start writes devbench-0.log and
  // watches ready-0, the next uses devbench-1.log and ready-1.
  const std::size_t index = outputs_.size();
  outputs_.push_back(root_ / ("devbench-" + std::to_string(index) + ".log"));
  readyFile_ = root_ / ("ready-" + std::to_string(index));
  std::map<std::string, std::optional<std::string>> environment = {
      {"DISPLAY", display_ ? std::optional(display_->name()) : std::nullopt},
      {"XDG_RUNTIME_DIR", runtimeFolder_.string()},
      {"DEVBENCH_COMMON_APPDATA", dataFolder_.string()},
      {"DEVBENCH_PROGRAM_FILES", (root_ / "programs").string()},
      {"DEVBENCH_AUTOSTART_DIR", (root_ / "autostart").string()},
      {"DEVBENCH_READY_FILE", readyFile_.string()},
      {"QT_QPA_PLATFORM", "xcb"},
      // Without a session bus Qt docks the tray icon the XEmbed way, which trayer hosts.
      {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
      {"WAYLAND_DISPLAY", std::nullopt},
      {"XAUTHORITY", std::nullopt},
  };
  // Applied after the defaults, so a test's entry replaces any default of the same name.
  for (const auto& [name, value] : extraEnvironment) environment[name] = value;
  // For example, after DropRights: setpriv --reuid=65534 ... then the executable, then args.
  std::vector<std::string> argv = launcher_;
  argv.push_back(executable_.string());
  argv.insert(argv.end(), args.begin(), args.end());
  return std::make_unique<RunningProgram>(argv, EnvironmentWith(environment), outputs_.back());
}

bool DevbenchE2eTest::WaitUntilReady() {
  return WaitUntil([this] { return std::filesystem::exists(readyFile_); }, kTimeout);
}

std::string DevbenchE2eTest::Xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunForOutput(argv, EnvironmentWith({{"DISPLAY", display_->name()}}), kTimeout);
}

std::vector<std::string> DevbenchE2eTest::VisibleWindows(const std::string& name) {
  return Lines(Xdotool({"search", "--onlyvisible", "--name", name}));
}

std::vector<std::string> DevbenchE2eTest::VisibleProgramWindows() {
  return Lines(Xdotool({"search", "--onlyvisible", "--classname", "^devbench$"}));
}

// Parses shell lines such as WIDTH=24; a key that is absent reads as 0 through map's operator[].
DevbenchE2eTest::Geometry DevbenchE2eTest::WindowGeometry(const std::string& window) {
  std::map<std::string, int> values;
  for (const std::string& line : Lines(Xdotool({"getwindowgeometry", "--shell", window}))) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) {
      values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
    }
  }
  return {values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
}

bool DevbenchE2eTest::MainWindowVisible() { return !VisibleWindows(kMainWindowTitle).empty(); }

// The first small window wins: a 24x24 icon is returned, a 400x300 main window is skipped; empty
// when none fits.
std::string DevbenchE2eTest::TrayIconWindow() {
  for (const std::string& window : VisibleProgramWindows()) {
    const Geometry geometry = WindowGeometry(window);
    if (geometry.width <= kMaxTrayIconSize && geometry.height <= kMaxTrayIconSize) return window;
  }
  return {};
}

void DevbenchE2eTest::ClickTrayIcon(const std::string& icon, const char* button) {
  // 8,8 stays inside even the smallest 16-pixel icon.
  Xdotool({"mousemove", "--window", icon, "8", "8", "click", button});
}

void DevbenchE2eTest::ChooseTrayMenuItem(const std::string& icon, int index, int count) {
  // A message at the tray icon is a small window of ours too, and stays up a moment.
  const std::vector<std::string> before = VisibleProgramWindows();
  ClickTrayIcon(icon, "3");
  std::string menu;
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (const std::string& window : VisibleProgramWindows()) {
          const Geometry geometry = WindowGeometry(window);
          // The menu is the program's window the click opened that is no higher than its items.
          if (std::find(before.begin(), before.end(), window) == before.end() &&
              geometry.height <= count * kMaxMenuItemHeight) {
            // No break: when several windows qualify, the last one listed is kept.
            menu = window;
          }
        }
        return !menu.empty();
      },
      kTimeout));
  const Geometry geometry = WindowGeometry(menu);
  // Example: a menu at y=100 of height 64 with count 2 gives itemHeight 32, so index 1 is clicked
  // at y=100+32+16=148, halfway across.
  const int itemHeight = geometry.height / count;
  Xdotool({"mousemove", std::to_string(geometry.x + geometry.width / 2),
           std::to_string(geometry.y + itemHeight * index + itemHeight / 2), "click", "1"});
}

std::filesystem::path DevbenchE2eTest::ConfigFile() const {
  return dataFolder_ / "tarnvale" / "sdk" / "config.ini";
}

bool DevbenchE2eTest::IsInTray(const std::string& window) {
  // Checking for empty first matters, because stoul throws on an empty or non-numeric id.
  return !window.empty() && display_->IsEmbedded(std::stoul(window));
}

void DevbenchE2eTest::ExitFromTray() {
  std::string icon;
  // icon is assigned inside the lambda, so it keeps the id that passed the check.
  ASSERT_TRUE(WaitUntil([&] { return IsInTray(icon = TrayIconWindow()); }, kTimeout));
  ChooseTrayMenuItem(icon, 1, 2);
}

::testing::AssertionResult DevbenchE2eTest::EndsCleanly(RunningProgram& app) {
  // No status means the process had not ended within kTimeout.
  const std::optional<int> status = app.Wait(kTimeout);
  if (!status) return ::testing::AssertionFailure() << "still running";
  // An end by signal fails too, as does any nonzero exit code.
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
    return ::testing::AssertionFailure() << "wait status " << *status;
  }
  return ::testing::AssertionSuccess();
}

std::filesystem::path DevbenchE2eTest::LogFolder() const {
  return dataFolder_ / "tarnvale" / "sdk" / "log";
}

std::vector<std::filesystem::path> DevbenchE2eTest::CrashReports() const {
  std::vector<std::filesystem::path> reports;
  std::error_code ec;
  // With ec, a missing folder ends the loop at once and gives an empty list instead of throwing.
  for (const auto& entry :
       std::filesystem::directory_iterator(dataFolder_ / "tarnvale" / "sdk", ec)) {
    if (std::regex_match(entry.path().filename().string(), std::regex(R"(\d{14}\.dmp)"))) {
      reports.push_back(entry.path());
    }
  }
  return reports;
}

void DevbenchE2eTest::DropRights() {
  constexpr uid_t kNobody = 65534;
  // lchown changes the links themselves, not what they point to; the iterator never yields root_
  // itself, hence the separate chown after the loop.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.path())) {
    ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
  }
  ASSERT_EQ(chown(root_.path().c_str(), kNobody, kNobody), 0);
  launcher_ = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}

void DevbenchE2eTest::InstallPkexecStandIn() {
  const std::filesystem::path pkexec = root_ / "bin" / "pkexec";
  // The script only appends "pkexec <its arguments>" to calls_ and starts nothing.
  WriteFileBytes(pkexec, "#!/bin/sh\nprintf 'pkexec %s\\n' \"$*\" >> '" + calls_.string() + "'\n");
  std::filesystem::permissions(pkexec, std::filesystem::perms::all);
}

int DevbenchE2eTest::Cli(const std::string& command,
                         const std::map<std::string, std::optional<std::string>>& environment) {
  std::vector<std::string> argv = launcher_;
  // The quoted executable path and the command form one shell line, with stderr merged into the
  // captured output.
  argv.insert(argv.end(), {"sh", "-c", "'" DEVBENCH_CLI_EXECUTABLE "' " + command + " 2>&1"});
  int code = -1;
  const std::string output =
      RunForOutput(argv, EnvironmentWith(environment), std::chrono::seconds(60), &code);
  if (code != 0) ADD_FAILURE() << command << ":\n" << output;
  return code;
}

void DevbenchE2eTest::TearDown() {
  // Logs are printed only on failure, in the order the programs were started.
  if (!HasFailure()) return;
  for (const std::filesystem::path& output : outputs_) {
    std::cerr << "--- " << output.filename().string() << ":\n" << ReadFileBytes(output);
  }
}

std::vector<std::string> KeysOfIniFile(const std::filesystem::path& file) {
  std::vector<std::string> keys;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const std::size_t equals = line.find('=');
    // Lines without '=', such as [BASIC], are skipped, so only keys are kept.
    if (equals != std::string::npos) keys.push_back(line.substr(0, equals));
  }
  return keys;
}

std::string SimServiceLines(const SimProcess& sim) {
  // Every service is https except the offline-package download, which uses plain http.
  return "login_url=" + sim.Https("/oauth/token") +
         "\nquery_developer_info_url=" + sim.Https("/developer/info.do") +
         "\ncheck_sdk_update_url=" + sim.Https("/sdk/getUpdateJson.do") +
         "\nupload_need_update_file_info_url=" + sim.Https("/sdk/getDownloadInfoList.do") +
         "\ndownload_offline_package_url=" + sim.Http("/sdk/getOfflineSetupInfo.do") + "\n";
}

std::string IniValue(const std::filesystem::path& file, const std::string& key) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    // Strips the carriage return so files written with CRLF endings still compare.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A prefix test at position 0; matching key plus '=' keeps "language" from hitting
    // "language_index=". The first match wins, and an empty value stays distinct from "<missing>".
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "<missing>";
}

}  // namespace devbench::test
