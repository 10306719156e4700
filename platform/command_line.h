#pragma once

#include <string>
#include <vector>

namespace devbench::platform {

// The program's arguments as UTF-8 texts, without the program's name. On Linux they are main's
// own. On Windows main's are in the ANSI code page, which has no place for most names a
// developer may type; the UTF-16 command line carries every one.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace devbench::platform
