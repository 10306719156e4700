/*
 * Writes a file by filling a fresh temporary beside it and replacing the target with it, after
 * clearing leftover temporaries of earlier attempts.
 */
#include "platform/atomic_file.h"

#include "platform/common/temp_files.h"
#include "platform/posix/replace_file.h"

namespace devbench::platform {

std::error_code WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                    FileAccess access) {
  RemoveStaleTemporaries(file);
  const bool secret = access == FileAccess::kPrivate;
  // ReplaceFile's errno-style result becomes a generic-category error code, so 0 means success.
  return {ReplaceFile(file, NewTempFile(file), bytes, secret ? 0600 : 0666, secret),
          std::generic_category()};
}

}  // namespace devbench::platform
