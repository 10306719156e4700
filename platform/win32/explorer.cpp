#include "platform/explorer.h"

#include <windows.h>

#include "platform/win32/shell_start.h"

namespace devbench::platform {

// Explorer splits its own command line: the path after "/select," is taken whole, unquoted.
bool SelectInExplorer(const std::filesystem::path& file) {
  const std::filesystem::path windows = WindowsFolder();
  if (windows.empty()) return false;
  return ShellStart(L"open", (windows / L"explorer.exe").native(), L"/select, " + file.native(),
                    SW_SHOWNORMAL, windows, false, nullptr);
}

}  // namespace devbench::platform
