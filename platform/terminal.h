#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace devbench::platform {

// True when standard input is a terminal a person types at.
bool StdinIsTerminal();

// True when standard output is a terminal (a console on Windows), where a person watches it and
// a line can be rewritten in place; false for a pipe or a file.
bool StdoutIsTerminal();

// Replaces the line the cursor is on in the terminal on standard output with UTF-8 `text`,
// without ending it; an empty text clears it. False when it could not be written.
bool RewriteTerminalLine(std::string_view text);

// One line from standard input without its line end, as UTF-8; nullopt at end of input. A Windows
// console is read in UTF-16, so any character typed arrives, whatever its code page.
std::optional<std::string> ReadInputLine();

// The same with the terminal's echo switched off while it is typed (a password).
std::optional<std::string> ReadSecretLine();

// Writes `text` to standard error with write(2) alone (WriteFile on Windows), so that a signal
// handler may call it.
void WriteErrorFromSignalHandler(std::string_view text);

}  // namespace devbench::platform
