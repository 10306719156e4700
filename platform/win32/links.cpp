#include "platform/links.h"

#include <windows.h>

#include "platform/win32/last_error.h"
#include "platform/win32/reparse_point.h"
#include "platform/win32/unique_handle.h"

namespace devbench::platform {

bool IsLink(const std::filesystem::path& path) {
  return IsLinkAttributes(GetFileAttributesW(path.c_str()));
}

// Opened with FILE_FLAG_OPEN_REPARSE_POINT the handle is the link itself, not what it points to,
// and marking it for deletion takes away the link alone, a junction to a full folder included.
// BACKUP_SEMANTICS lets the same call open a link that stands for a folder.
std::error_code RemoveLink(const std::filesystem::path& path) {
  const UniqueHandle link(CreateFileW(
      path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!link.valid()) return LastError();
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (!SetFileInformationByHandle(link.get(), FileDispositionInfo, &disposition,
                                  sizeof disposition)) {
    return LastError();
  }
  return {};
}

}  // namespace devbench::platform
