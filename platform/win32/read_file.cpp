#include "platform/common/read_file.h"

#include <windows.h>

#include "platform/win32/file_io.h"
#include "platform/win32/last_error.h"
#include "platform/win32/unique_handle.h"

namespace devbench::platform {

std::error_code ReadWholeFile(const std::filesystem::path& file, std::string& bytes) {
  // Shared for writing and deleting too: the log is read while its writer holds it open.
  const UniqueHandle in(CreateFileW(file.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!in.valid()) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return std::make_error_code(std::errc::no_such_file_or_directory);
    }
    return LastError();
  }
  return ReadAll(in.get(), bytes);
}

}  // namespace devbench::platform
