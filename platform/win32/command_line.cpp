/*
 * Builds the arguments from the UTF-16 command line instead of the runtime's argc and argv, so
 * every character arrives as UTF-8.
 */
#include "platform/command_line.h"

#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include "platform/win32/wide_text.h"

namespace devbench::platform {

std::vector<std::string> CommandLineArguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  // Entry 0 is the program itself, so it is skipped.
  for (int i = 1; wide && i < count; ++i) arguments.push_back(Narrow(wide[i]));
  if (wide) LocalFree(wide);
  return arguments;
}

}  // namespace devbench::platform
