#pragma once

#include <string_view>

namespace devbench::platform {

enum class StandardStream { kOutput, kError };

// How a line bound for a pipe or a file is encoded on Windows. A console shows every character
// (it is written in UTF-16), but a pipe carries bytes that its reader decodes by a rule of its
// own.
enum class PipeEncoding {
  // The console's output code page: cmd.exe's redirection and PowerShell (by
  // [Console]::OutputEncoding) decode a program's output with it, so the text reads right
  // there. A line with a character the code page lacks (Chinese on a 437 or 1252 console) goes
  // out in UTF-8 instead, which loses nothing, as does a program with no console.
  kConsoleCodePage,
  // UTF-8 whatever the code page: output for programs (JSON lines) that promise UTF-8.
  kUtf8,
};

// Writes UTF-8 `text` to standard output or standard error, at once. On Linux the bytes go out as
// they are. False when it could not be written (a closed pipe).
bool WriteStandardText(StandardStream stream, std::string_view text,
                       PipeEncoding encoding = PipeEncoding::kConsoleCodePage);

}  // namespace devbench::platform
