#pragma once

#include <filesystem>

namespace devbench::platform {

// Writes the machine-wide autostart entry devbench.desktop ($DEVBENCH_AUTOSTART_DIR, else
// /etc/xdg/autostart) with Exec=<executable> -hide. Switched off, the entry stays with
// Hidden=true. Written to a .new file and renamed. Returns 0 or the errno of the failed step.
int WriteAutostartEntry(const std::filesystem::path& executable, bool enabled);

}  // namespace devbench::platform
