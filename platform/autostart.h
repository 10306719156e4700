#pragma once

#include <filesystem>

namespace devbench::platform {

// Writes the autostart entry devbench.desktop into the setup's AutostartFolder (created when
// missing) with Exec=<executable> -hide, the path quoted by the desktop-entry rules where
// needed, TryExec=<executable> (a plain string) and X-GNOME-Autostart-enabled. Switched off, the
// entry stays with Hidden=true. Written to a .new file, flushed and renamed, mode 0644. Returns 0
// or the errno of the failed step (EACCES without the rights to the folder).
int WriteAutostartEntry(const std::filesystem::path& executable, bool enabled);

}  // namespace devbench::platform
