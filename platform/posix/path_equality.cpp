#include "platform/path_equality.h"

namespace devbench::platform {

// Linux file systems tell "kavrin.h" and "KAVRIN.H" apart, so paths are equal only letter for
// letter.
bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b) {
  return a.native() == b.native();
}

std::string PathKey(const std::filesystem::path& path) { return path.native(); }

}  // namespace devbench::platform
