// Compiles with the engine's join guard: names written in the source, paths and UTF-8 made paths.
#include <filesystem>
#include <string>

#include "platform/path_text.h"

namespace devbench {

std::filesystem::path Join(const std::filesystem::path& folder, const std::string& name) {
  constexpr const char* kFile = "all_file_json.json";
  return folder / "docs" / platform::PathFromUtf8(name) / std::filesystem::path("x") / kFile;
}

}  // namespace devbench
