#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace devbench::platform {

// A path as the program's UTF-8 text, and back. On Linux the bytes pass unchanged; on Windows
// paths are UTF-16, and std::filesystem's own narrow strings (path::string(), a path made from a
// std::string) use the ANSI code page instead, which loses every name outside it: texts that
// leave or enter a path go through these.
std::string PathToUtf8(const std::filesystem::path& path);
std::filesystem::path PathFromUtf8(std::string_view text);

}  // namespace devbench::platform
