#pragma once

#include <filesystem>
#include <string>

namespace devbench::platform {

// A module's entry point: it takes main's arguments and gives main's result.
using ModuleEntry = int (*)(int argc, char** argv);

// Loads the shared module `file` and finds the function `name` it exports. Only that very file is
// loaded: a path that is not absolute is refused, so neither the library search path nor the
// working folder is ever looked in. The module stays loaded until the process ends. Null when it
// cannot be loaded or lacks the function; `failure` then holds the system's reason.
//
// Linux only: on Windows devbench is one executable and loads no module of its own.
ModuleEntry LoadModuleEntry(const std::filesystem::path& file, const char* name,
                            std::string& failure);

}  // namespace devbench::platform
