#include "platform/atomic_file.h"

#include <unistd.h>

#include <atomic>
#include <string>

#include "platform/posix/replace_file.h"

namespace devbench::platform {

std::error_code WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                    FileAccess access) {
  // Unique per process and write, so that two writers never share a temporary file.
  static std::atomic<unsigned> counter{0};
  const std::string temp_name = "." + file.filename().string() + "." + std::to_string(getpid()) +
                                "." + std::to_string(counter++) + ".tmp";
  const bool secret = access == FileAccess::kPrivate;
  return {ReplaceFile(file, file.parent_path() / temp_name, bytes, secret ? 0600 : 0666, secret),
          std::generic_category()};
}

}  // namespace devbench::platform
