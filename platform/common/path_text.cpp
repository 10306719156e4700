/*
 * Converts between std::filesystem paths and UTF-8 text by copying the path's u8string code units
 * byte for byte.
 */
#include "platform/path_text.h"

namespace devbench::platform {

std::string PathToUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::u8string(text.begin(), text.end());
}

}  // namespace devbench::platform
