/*
 * POSIX test helpers: setenv overwrites any earlier value, unsetenv removes the variable, and a
 * path already is its own Linux path.
 */
#include <cstdlib>

#include "tests/support/environment.h"

namespace devbench::test {

void SetEnv(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
}

void UnsetEnv(const std::string& name) { unsetenv(name.c_str()); }

std::optional<std::string> LinuxPathOf(const std::filesystem::path& path) { return path.string(); }

}  // namespace devbench::test
