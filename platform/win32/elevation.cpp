#include "platform/elevation.h"

#include <windows.h>

#include "platform/win32/shell_start.h"
#include "platform/win32/wide_text.h"

namespace devbench::platform {

// The "runas" verb asks the user for administrator rights (the elevation prompt) and starts the
// program with them, in its own folder. The new process does not get our environment but the
// user's own, and takes no DEVBENCH_* override from it. False when it was not started, the prompt
// refused included.
bool StartElevated(const std::filesystem::path& program, const std::string& params) {
  return StartInOwnFolder(L"runas", program, Widen(params), SW_SHOWNORMAL, false, nullptr);
}

}  // namespace devbench::platform
