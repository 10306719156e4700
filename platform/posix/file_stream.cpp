/*
 * Opens stdio streams that close on exec and reads an open stream's size from its descriptor, so
 * bytes still in the stream's buffer are not counted.
 */
#include "platform/file_stream.h"

#include <sys/stat.h>

#include <string>

namespace devbench::platform {

std::FILE* OpenFileStream(const std::filesystem::path& file, const char* mode) {
  // "e": close on exec.
  return std::fopen(file.c_str(), (std::string(mode) + "e").c_str());
}

std::optional<std::uint64_t> StreamFileSize(std::FILE* file) {
  struct stat info {};
  if (fstat(fileno(file), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace devbench::platform
