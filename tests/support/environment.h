#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace devbench::test {

// Sets or removes a variable of this process's environment, where the code under test and the
// programs the test starts read it.
void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);

// The path as Linux names it: on Linux the path itself (UTF-8); under Wine the Linux path its
// drive maps to; nullopt on a real Windows, which has none.
std::optional<std::string> LinuxPathOf(const std::filesystem::path& path);

}  // namespace devbench::test
