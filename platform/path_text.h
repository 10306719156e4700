#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace devbench::platform {

// A path as the program's UTF-8 text, and back. On Linux the bytes pass unchanged. On Windows
// paths are UTF-16, and a path made from a std::string (or joined with one by "/") reads its
// bytes in the C runtime's locale, one byte to one character, which garbles every name that is
// not ASCII (measured with mingw-w64's library; path::string() does give UTF-8 there): texts that
// enter a path go through PathFromUtf8.
std::string PathToUtf8(const std::filesystem::path& path);
std::filesystem::path PathFromUtf8(std::string_view text);

}  // namespace devbench::platform
