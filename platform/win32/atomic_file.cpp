#include "platform/atomic_file.h"

#include <windows.h>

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

// Puts the temporary file in the place of `file`. ReplaceFileW keeps what the old file had (its
// access list, attributes and streams), as the rename keeps the mode on Linux; a private file
// takes its new, tightened access list along with MoveFileExW instead.
std::error_code PutInPlace(const std::filesystem::path& file, const std::filesystem::path& temp,
                           bool keep_old_security) {
  // Windows refuses to put a file where a folder is, as rename does on Linux; Wine's ReplaceFileW
  // does not, and the folder would be lost.
  const DWORD attributes = GetFileAttributesW(file.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {ERROR_ACCESS_DENIED, std::system_category()};
  }
  if (keep_old_security) {
    if (ReplaceFileW(file.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                     nullptr)) {
      return {};
    }
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return LastError();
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
