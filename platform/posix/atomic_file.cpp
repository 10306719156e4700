#include "platform/atomic_file.h"

#include <unistd.h>

#include <atomic>
#include <string>

#include "platform/posix/replace_file.h"

namespace devbench::platform {

std::error_code WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
  // Unique per process and write, so that two writers never share a temporary file.
  static std::atomic<unsigned> counter{0};
  const std::string temp_name = "." + file.filename().string() + "." + std::to_string(getpid()) +
                                "." + std::to_string(counter++) + ".tmp";
  return {ReplaceFile(file, file.parent_path() / temp_name, bytes, 0666), std::generic_category()};
}

}  // namespace devbench::platform
