#include "platform/file_stream.h"

#include <io.h>

#include <string>

namespace devbench::platform {

std::FILE* OpenFileStream(const std::filesystem::path& file, const char* mode) {
  // The wide name reaches every file; "N": not inherited by started programs.
  const std::string narrow = std::string(mode) + "N";
  return _wfopen(file.c_str(), std::wstring(narrow.begin(), narrow.end()).c_str());
}

std::optional<std::uint64_t> StreamFileSize(std::FILE* file) {
  const __int64 size = _filelengthi64(_fileno(file));
  if (size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(size);
}

}  // namespace devbench::platform
