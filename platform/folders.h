#pragma once

#include <filesystem>
#include <string>

namespace devbench::platform {

// The machine-wide application-data root: $DEVBENCH_COMMON_APPDATA when set; else /var/lib when
// /var/lib/tarnvale can be created or written; else ${XDG_DATA_HOME:-~/.local/share}.
// config.ini, logs and crash reports live in <root>/tarnvale/sdk/.
// When the per-user fallback is taken and `fallback_note` is given, it receives one line saying
// why, for the caller's log; otherwise it is left empty.
std::filesystem::path CommonAppDataFolder(std::string* fallback_note = nullptr);

// Where programs are installed: $DEVBENCH_PROGRAM_FILES when set, else /opt.
std::filesystem::path ProgramFilesFolder();

// The user's desktop: XDG_DESKTOP_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (with $HOME
// expanded), else ~/Desktop.
std::filesystem::path DesktopFolder();

// Full path of the running executable. When it was replaced on disk while running (a self-update
// does that), the path of the file now there.
std::filesystem::path ExecutablePath();

}  // namespace devbench::platform
