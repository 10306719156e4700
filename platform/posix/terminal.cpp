#include "platform/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "platform/console_text.h"
#include "platform/posix/fd_io.h"

namespace devbench::platform {

bool StdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

// Back to the line's start, the text, then erase what a longer line before it left (EL).
bool RewriteTerminalLine(std::string_view text) {
  return WriteStandardText(StandardStream::kOutput, "\r" + std::string(text) + "\x1b[K");
}

std::optional<std::string> ReadInputLine() {
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<std::string> ReadSecretLine() {
  termios saved{};
  const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::optional<std::string> line = ReadInputLine();
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputc('\n', stderr);  // the Enter the user typed was not echoed
  }
  return line;
}

void WriteErrorFromSignalHandler(std::string_view text) { WriteAll(STDERR_FILENO, text); }

}  // namespace devbench::platform
