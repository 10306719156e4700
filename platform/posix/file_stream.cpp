#include "platform/file_stream.h"

#include <string>

namespace devbench::platform {

std::FILE* OpenFileStream(const std::filesystem::path& file, const char* mode) {
  // "e": close on exec.
  return std::fopen(file.c_str(), (std::string(mode) + "e").c_str());
}

}  // namespace devbench::platform
