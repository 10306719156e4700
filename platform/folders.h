#pragma once

#include <filesystem>

namespace devbench::platform {

// The machine-wide application-data root: $DEVBENCH_COMMON_APPDATA when set; else /var/lib when
// /var/lib/tarnvale can be created or written; else ${XDG_DATA_HOME:-~/.local/share}.
// config.ini, logs and crash reports live in <root>/tarnvale/sdk/.
std::filesystem::path CommonAppDataFolder();

// Where programs are installed: $DEVBENCH_PROGRAM_FILES when set, else /opt.
std::filesystem::path ProgramFilesFolder();

// The user's desktop: XDG_DESKTOP_DIR from user-dirs.dirs, else ~/Desktop.
std::filesystem::path DesktopFolder();

// Full path of the running executable.
std::filesystem::path ExecutablePath();

}  // namespace devbench::platform
