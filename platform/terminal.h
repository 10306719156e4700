#pragma once

#include <optional>
#include <string>

namespace devbench::platform {

// True when standard input is a terminal a person types at.
bool StdinIsTerminal();

// One line from standard input without its line end; nullopt at end of input.
std::optional<std::string> ReadInputLine();

// The same with the terminal's echo switched off while it is typed (a password).
std::optional<std::string> ReadSecretLine();

}  // namespace devbench::platform
