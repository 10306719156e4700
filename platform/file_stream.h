#pragma once

#include <cstdio>
#include <filesystem>

namespace devbench::platform {

// Opens `file` as a C stream in binary mode: `mode` is "rb", "wb" or "ab". The programs this
// process starts do not inherit it. nullptr, with errno telling why, when it cannot be opened.
std::FILE* OpenFileStream(const std::filesystem::path& file, const char* mode);

}  // namespace devbench::platform
