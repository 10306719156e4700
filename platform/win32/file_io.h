#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <system_error>

namespace devbench::platform {

// Writes every byte at the file's current position (at its end for an append handle); no error
// when all were written.
std::error_code WriteAll(HANDLE file, std::string_view bytes);

// Appends everything up to the end of the file to `bytes`.
std::error_code ReadAll(HANDLE file, std::string& bytes);

}  // namespace devbench::platform
