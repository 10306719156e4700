#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace devbench::platform {

// True when standard input is a terminal a person types at.
bool StdinIsTerminal();

// One line from standard input without its line end, as UTF-8; nullopt at end of input. A Windows
// console is read in UTF-16, so any character typed arrives, whatever its code page.
std::optional<std::string> ReadInputLine();

// The same with the terminal's echo switched off while it is typed (a password).
std::optional<std::string> ReadSecretLine();

// Writes `text` to standard error with write(2) alone (WriteFile on Windows), so that a signal
// handler may call it.
void WriteErrorFromSignalHandler(std::string_view text);

}  // namespace devbench::platform
