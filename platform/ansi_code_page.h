#pragma once

#include <string>
#include <string_view>

namespace devbench::platform {

// Text in the system's ANSI code page as UTF-8, and back; either text ends at its first NUL, as
// the C strings of the system's functions do. On Linux that code page is UTF-8 and the bytes
// pass unchanged. On Windows it is the code page the system is set to (CP_ACP: 936 on a
// Simplified Chinese system, 1252 on a Western one); bytes that make no character there, and
// characters it lacks, become its default character, as the system's own conversions make them.
std::string AnsiToUtf8(std::string_view bytes);
std::string Utf8ToAnsi(std::string_view text);

}  // namespace devbench::platform
