#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace devbench::platform {

// Opens `file` as a C stream in binary mode: `mode` is "rb", "wb" or "ab". The programs this
// process starts do not inherit it. nullptr, with errno telling why, when it cannot be opened.
std::FILE* OpenFileStream(const std::filesystem::path& file, const char* mode);

// The size of the file an open stream writes to, asked through its handle rather than by name:
// where a name lookup is dear (a virus scanner, Wine's case rules) this costs none. Nothing when
// the system cannot say.
std::optional<std::uint64_t> StreamFileSize(std::FILE* file);

}  // namespace devbench::platform
