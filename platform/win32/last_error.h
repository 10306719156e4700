#pragma once

#include <windows.h>

#include <system_error>

namespace devbench::platform {

// The calling thread's last Windows error, with the system's own text for it.
inline std::error_code LastError() {
  return {static_cast<int>(GetLastError()), std::system_category()};
}

}  // namespace devbench::platform
