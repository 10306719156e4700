#include "platform/installed_file.h"

#include <windows.h>

#include "platform/win32/last_error.h"
#include "platform/win32/unique_handle.h"

namespace devbench::platform {

// Windows files carry no run bits: what may run is decided by the file's name and its access
// list, which the copy takes from the folder it lands in.
std::error_code SetInstalledFileMode(const std::filesystem::path&, const std::filesystem::path&,
                                     const std::filesystem::path&) {
  return {};
}

std::error_code MarkRunnable(const std::filesystem::path&) { return {}; }

// Windows has no flush of a whole volume that an ordinary user may call: each file is flushed.
std::error_code FlushFiles(const std::vector<std::filesystem::path>& files) {
  for (const std::filesystem::path& file : files) {
    const UniqueHandle handle(CreateFileW(file.c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid() || !FlushFileBuffers(handle.get())) return LastError();
  }
  return {};
}

// FlushFiles flushes the installed files one by one here, never the download folder; the
// system's own lazy writing is all those need.
void StartWritingOut(std::FILE*) {}

}  // namespace devbench::platform
