#pragma once

#include <filesystem>

namespace devbench::platform {

// Windows only (Linux asks the desktop's file manager over D-Bus). Shows `file` selected in its
// folder in Explorer ("explorer.exe /select,<file>"), started by its full path in the Windows
// folder and working there: a bare "explorer.exe" would be looked for in the working folder
// first. False when it could not be started.
bool SelectInExplorer(const std::filesystem::path& file);

}  // namespace devbench::platform
