#include "platform/file_stream.h"

#include <string>

namespace devbench::platform {

std::FILE* OpenFileStream(const std::filesystem::path& file, const char* mode) {
  // The wide name reaches every file; "N": not inherited by started programs.
  const std::string narrow = std::string(mode) + "N";
  return _wfopen(file.c_str(), std::wstring(narrow.begin(), narrow.end()).c_str());
}

}  // namespace devbench::platform
