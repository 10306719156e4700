#pragma once

#include <filesystem>

namespace devbench::platform {

// Linux: writes the autostart entry devbench.desktop into the setup's AutostartFolder (created
// when missing) with Exec=<executable> -hide, the path quoted by the desktop-entry rules where
// needed, TryExec=<executable> (a plain string) and X-GNOME-Autostart-enabled. Switched off, the
// entry stays with Hidden=true. Written to a .new file, flushed and renamed, mode 0644. Returns 0
// or the errno of the failed step (EACCES without the rights to the folder).
//
// Windows: sets the value "devbench" (REG_SZ) of the key
// HKLM\Software\Microsoft\Windows\CurrentVersion\Run to "<executable> -hide", the path quoted
// when it holds a blank; switched off, the value stays with an empty text. With
// $DEVBENCH_AUTOSTART_DIR set, the same value goes to key "devbench" of section [Run] in Run.ini in
// that folder instead. Returns 0 or the Windows error code (ERROR_ACCESS_DENIED without
// administrator rights).
int WriteAutostartEntry(const std::filesystem::path& executable, bool enabled);

}  // namespace devbench::platform
