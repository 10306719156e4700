#include "platform/private_file.h"

#include <windows.h>

#include "platform/win32/last_error.h"
#include "platform/win32/private_security.h"
#include "platform/win32/unique_handle.h"

namespace devbench::platform {

std::error_code MakeFilePrivate(const std::filesystem::path& file) {
  PrivateSecurity security;
  if (!security.valid()) return LastError();
  // A new file is born private; an existing one keeps its content and gets the access list.
  const UniqueHandle handle(CreateFileW(file.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, security.attributes(),
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) return LastError();
  if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
  const DWORD error = security.ApplyTo(file.c_str());
  return {static_cast<int>(error), std::system_category()};
}

}  // namespace devbench::platform
