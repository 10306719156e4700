#pragma once

#include <filesystem>
#include <string>

namespace devbench::platform {

// Where this installation keeps its files.
//
// Windows: the common application-data folder (ProgramData) and the 32-bit program-files folder
// (Program Files (x86)), from SHGetKnownFolderPath, and the Run key of HKLM for the autostart
// value: the folders administrator rights grant. A machine-wide setup unless
// $DEVBENCH_COMMON_APPDATA is set; each of the three overrides below applies as on Linux.
//
// Linux: which setup it is follows from where the application-data root resolves: /var/lib makes
// a machine-wide setup (the SDK proposed below /opt, the autostart entry in /etc/xdg/autostart),
// anything else a per-user one (below ~/.local/opt, the entry in
// ${XDG_CONFIG_HOME:-~/.config}/autostart). A per-user setup never needs root.
enum class SetupKind { kMachineWide, kPerUser };

struct InstallationSetup {
  SetupKind kind = SetupKind::kPerUser;
  // $DEVBENCH_COMMON_APPDATA when set; else /var/lib when /var/lib/tarnvale can be created or
  // written; else ${XDG_DATA_HOME:-~/.local/share}. config.ini, logs and crash reports live in
  // <root>/tarnvale/sdk/.
  std::filesystem::path app_data_root;
  // $DEVBENCH_PROGRAM_FILES when set, else by the setup; the SDK is proposed in
  // <program_files>/tarnvale/sdk/.
  std::filesystem::path program_files;
  // $DEVBENCH_AUTOSTART_DIR when set, else by the setup (on Windows the name of the Run key).
  std::filesystem::path autostart;
  // Why the application-data root is what it is, for the start-up log.
  std::string reason;
};

InstallationSetup ResolveSetup();

// One line for the start-up log: which setup, why, and the folders it uses.
std::string DescribeSetup(const InstallationSetup& setup);

// The folders of ResolveSetup, one at a time.
std::filesystem::path CommonAppDataFolder();
std::filesystem::path ProgramFilesFolder();
std::filesystem::path AutostartFolder();

// The user's desktop: on Windows the known folder; on Linux XDG_DESKTOP_DIR from
// $XDG_CONFIG_HOME/user-dirs.dirs (with $HOME expanded), else ~/Desktop.
std::filesystem::path DesktopFolder();

// Full path of the running executable. When it was replaced on disk while running (a self-update
// does that), the path of the file now there.
std::filesystem::path ExecutablePath();

// The tray program devbench (devbench.exe on Windows). It lies beside each of our executables (bin/
// of a build and of an installation), so devbench-cli names it too when it writes the autostart
// entry.
std::filesystem::path TrayProgramPath();

}  // namespace devbench::platform
