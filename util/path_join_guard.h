#pragma once

// Included in every source of the engine by the build: a folder joined with a std::string does not
// compile there. On Windows such a join reads the text's bytes in the C runtime's code page and
// garbles every name that is not ASCII (a Chinese file name, an installation folder); the engine's
// texts are UTF-8 and become paths through platform::PathFromUtf8 alone.

#include <filesystem>
#include <string>

namespace devbench {

std::filesystem::path operator/(const std::filesystem::path& folder,
                                const std::string& name) = delete;

// A name written in the source (ASCII) joins as it is; without this a literal would fit the
// deleted join as well as the library's and be ambiguous.
inline std::filesystem::path operator/(const std::filesystem::path& folder, const char* name) {
  return folder / std::filesystem::path(name);
}

}  // namespace devbench
