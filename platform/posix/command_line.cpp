/*
 * Returns the arguments after the program name as argv holds them; empty when argc is at most 1.
 */
#include "platform/command_line.h"

namespace devbench::platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

}  // namespace devbench::platform
