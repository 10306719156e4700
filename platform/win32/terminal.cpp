#include "platform/terminal.h"

#include <windows.h>

#include <cstdio>
#include <iostream>

#include "platform/console_text.h"
#include "platform/win32/file_io.h"
#include "platform/win32/wide_text.h"

namespace devbench::platform {
namespace {

HANDLE Input() { return GetStdHandle(STD_INPUT_HANDLE); }

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != FALSE;
}

// A line typed at the console, read in UTF-16 so that any character arrives whatever the
// console's code page; nullopt at end of input (Ctrl+Z) or when reading fails.
std::optional<std::string> ReadConsoleLine() {
  std::wstring line;
  for (;;) {
    wchar_t unit = 0;
    DWORD got = 0;
    if (!ReadConsoleW(Input(), &unit, 1, &got, nullptr) || got == 0) {
      if (line.empty()) return std::nullopt;
      break;
    }
    if (unit == L'\n') break;
    if (unit == 0x1A && line.empty()) return std::nullopt;  // Ctrl+Z, the console's end of input
    line += unit;
  }
  if (!line.empty() && line.back() == L'\r') line.pop_back();
  return Narrow(line);
}

}  // namespace

bool StdinIsTerminal() { return IsConsole(Input()); }

bool StdoutIsTerminal() { return IsConsole(GetStdHandle(STD_OUTPUT_HANDLE)); }

// A console without virtual-terminal processing shows escape sequences as they are, so what a
// longer line before it left is blanked through the console's own calls.
bool RewriteTerminalLine(std::string_view text) {
  if (!WriteStandardText(StandardStream::kOutput, "\r" + std::string(text))) return false;
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output, &info)) return false;
  const DWORD rest = static_cast<DWORD>(info.dwSize.X - info.dwCursorPosition.X);
  DWORD blanked = 0;
  return FillConsoleOutputCharacterW(output, L' ', rest, info.dwCursorPosition, &blanked) != FALSE;
}

std::optional<std::string> ReadInputLine() {
  if (IsConsole(Input())) return ReadConsoleLine();
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<std::string> ReadSecretLine() {
  DWORD saved = 0;
  const bool console = GetConsoleMode(Input(), &saved) != FALSE;
  if (!console) return ReadInputLine();
  SetConsoleMode(Input(), saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  std::optional<std::string> line = ReadConsoleLine();
  SetConsoleMode(Input(), saved);
  std::fputc('\n', stderr);  // the Enter the user typed was not echoed
  return line;
}

void WriteErrorFromSignalHandler(std::string_view text) {
  WriteAll(GetStdHandle(STD_ERROR_HANDLE), text);
}

}  // namespace devbench::platform
