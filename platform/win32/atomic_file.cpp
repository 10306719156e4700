#include "platform/atomic_file.h"

#include <windows.h>

#include <aclapi.h>

#include "platform/common/temp_files.h"
#include "platform/win32/file_io.h"
#include "platform/win32/last_error.h"
#include "platform/win32/private_security.h"
#include "platform/win32/unique_handle.h"

namespace devbench::platform {
namespace {

// Writes the temporary file and flushes it to disk; the rename is the caller's.
std::error_code FillTemp(const std::filesystem::path& temp, std::string_view bytes,
                         SECURITY_ATTRIBUTES* security) {
  const UniqueHandle out(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, security, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out.valid()) return LastError();
  if (const std::error_code error = WriteAll(out.get(), bytes)) return error;
  if (!FlushFileBuffers(out.get())) return LastError();
  return {};
}

// Gives `temp` the access list `file` has, as the rename keeps the mode on Linux: its own entries,
// and whether it takes entries over from the folder. Nothing when `file` does not exist yet.
std::error_code TakeOverAccessList(const std::filesystem::path& file,
                                   const std::filesystem::path& temp) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD got = GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                          nullptr, nullptr, &dacl, nullptr, &descriptor);
  if (got == ERROR_FILE_NOT_FOUND) return {};
  if (got != ERROR_SUCCESS) return {static_cast<int>(got), std::system_category()};
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  const SECURITY_INFORMATION what =
      DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED) != 0
                                       ? PROTECTED_DACL_SECURITY_INFORMATION
                                       : UNPROTECTED_DACL_SECURITY_INFORMATION);
  const DWORD set = SetNamedSecurityInfoW(const_cast<wchar_t*>(temp.c_str()), SE_FILE_OBJECT, what,
                                          nullptr, nullptr, dacl, nullptr);
  LocalFree(descriptor);
  if (set != ERROR_SUCCESS) return {static_cast<int>(set), std::system_category()};
  return {};
}

// Puts the temporary file in the place of `file` with one rename that replaces it, so that a
// kill leaves the old file or the new one. (ReplaceFileW would keep the old access list by
// itself, but it moves the old file aside first, under Wine at least, and a kill in between
// leaves no file at all.) A private file keeps its new, tightened access list.
std::error_code PutInPlace(const std::filesystem::path& file, const std::filesystem::path& temp,
                           bool keep_old_security) {
  // Windows refuses to put a file where a folder is, as rename does on Linux; Wine's rename
  // does not, and the folder would be lost.
  const DWORD attributes = GetFileAttributesW(file.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {ERROR_ACCESS_DENIED, std::system_category()};
  }
  if (keep_old_security) {
    if (const std::error_code error = TakeOverAccessList(file, temp)) return error;
  }
  if (!MoveFileExW(temp.c_str(), file.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return LastError();
  }
  return {};
}

}  // namespace

std::error_code WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                    FileAccess access) {
  RemoveStaleTemporaries(file);
  const bool secret = access == FileAccess::kPrivate;
  PrivateSecurity security;
  if (secret && !security.valid()) return LastError();
  const std::filesystem::path temp = NewTempFile(file);
  std::error_code error = FillTemp(temp, bytes, secret ? security.attributes() : nullptr);
  if (!error) error = PutInPlace(file, temp, !secret);
  if (error) DeleteFileW(temp.c_str());
  return error;
}

}  // namespace devbench::platform
