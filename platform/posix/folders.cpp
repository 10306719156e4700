/*
 * Works out the per-user and shared folders from the environment, the home folder and the XDG
 * settings. HomeFolder prefers $HOME, then the password entry of the effective user, then "/".
 * ResolveSetup gathers the DEVBENCH_* variables and the XDG locations and hands them to
 * ChooseSetup, and the three folder getters call it anew each time. DesktopFolder parses
 * user-dirs.dirs itself; ExecutablePath reads the /proc link of the running program.
 */
#include "platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/posix/setup_choice.h"

namespace devbench::platform {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable and an empty one both give the empty string.
  return value ? value : "";
}

std::filesystem::path HomeFolder() {
  if (std::string home = Environment("HOME"); !home.empty()) return home;
  // A fixed 16 KiB buffer for the entry's strings; an entry that does not fit, like any failed
  // lookup, leads to "/".
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir) {
    return found->pw_dir;
  }
  return "/";
}

// An XDG base directory variable: ignored unless it holds an absolute path, as the XDG rules say.
std::filesystem::path XdgFolder(const char* variable, const std::filesystem::path& fallback) {
  const std::filesystem::path value = Environment(variable);
  return value.is_absolute() ? value : fallback;
}

// The value of a user-dirs.dirs line: a double-quoted text where backslash escapes the next
// character and a leading $HOME stands for the home folder. Relative paths are not allowed there.
std::filesystem::path UserDirValue(std::string_view quoted) {
  // Anything not opening with a quote gives the empty path, which DesktopFolder takes as no
  // answer.
  if (quoted.size() < 2 || quoted.front() != '"') return {};
  std::string value;
  for (std::size_t i = 1; i < quoted.size(); ++i) {
    if (quoted[i] == '"') break;
    // A backslash as the last character is kept as itself; text after the closing quote is
    // ignored.
    if (quoted[i] == '\\' && i + 1 < quoted.size()) ++i;
    value += quoted[i];
  }
  constexpr std::string_view kHome = "$HOME";
  // $HOME must stand alone or be followed by a slash: "$HOME/Desk" maps into the home folder,
  // while "$HOMEDIR/x" is taken as a plain relative path and rejected.
  if (value.starts_with(kHome) && (value.size() == kHome.size() || value[kHome.size()] == '/')) {
    const std::filesystem::path rest = std::filesystem::path(value.substr(kHome.size()));
    // relative_path drops the leading slash of "/Desk", which would otherwise make the join
    // replace the home folder with "/Desk".
    return rest.relative_path().empty() ? HomeFolder() : HomeFolder() / rest.relative_path();
  }
  const std::filesystem::path path = value;
  return path.is_absolute() ? path : std::filesystem::path();
}

}  // namespace

InstallationSetup ResolveSetup() {
  const std::filesystem::path home = HomeFolder();
  return ChooseSetup({.app_data_override = Environment("DEVBENCH_COMMON_APPDATA"),
                      .program_files_override = Environment("DEVBENCH_PROGRAM_FILES"),
                      .autostart_override = Environment("DEVBENCH_AUTOSTART_DIR"),
                      .system_root = "/var/lib",
                      .home = home,
                      .data_home = XdgFolder("XDG_DATA_HOME", home / ".local/share"),
                      .config_home = XdgFolder("XDG_CONFIG_HOME", home / ".config")});
}

// Each getter resolves the whole setup again, so a changed environment shows on the next call.
std::filesystem::path CommonAppDataFolder() { return ResolveSetup().app_data_root; }

std::filesystem::path ProgramFilesFolder() { return ResolveSetup().program_files; }

std::filesystem::path AutostartFolder() { return ResolveSetup().autostart; }

std::filesystem::path DesktopFolder() {
  std::ifstream dirs(XdgFolder("XDG_CONFIG_HOME", HomeFolder() / ".config") / "user-dirs.dirs");
  constexpr std::string_view kKey = "XDG_DESKTOP_DIR=";
  for (std::string line; std::getline(dirs, line);) {
    const std::size_t start = line.find_first_not_of(" \t");
    // Leading blanks are skipped; lines with another key, comments included, are passed over.
    if (start == std::string::npos || line.compare(start, kKey.size(), kKey) != 0) continue;
    std::filesystem::path desktop =
        UserDirValue(std::string_view(line).substr(start + kKey.size()));
    // The first usable value wins; an unreadable file or no usable line falls back to Desktop in
    // the home folder.
    if (!desktop.empty()) return desktop;
  }
  return HomeFolder() / "Desktop";
}

std::filesystem::path ExecutablePath() {
  std::error_code error;
  // On failure the path stays empty and is returned as such.
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  // The kernel marks an executable that was replaced or removed after we started.
  constexpr std::string_view kDeleted = " (deleted)";
  const std::string& text = path.native();
  // The suffix is cut only when no file by the full name exists, so a program whose name truly
  // ends in " (deleted)" keeps it.
  if (text.ends_with(kDeleted) && !std::filesystem::exists(path, error)) {
    path = text.substr(0, text.size() - kDeleted.size());
  }
  return path;
}

// The tray program is looked for beside the running executable.
std::filesystem::path TrayProgramPath() { return ExecutablePath().parent_path() / "devbench"; }

}  // namespace devbench::platform
