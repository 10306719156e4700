#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace devbench::platform {

// The command StartElevated runs, "pkexec" first.
std::vector<std::string> ElevatedCommand(const std::filesystem::path& program,
                                         const std::string& params);

// Whether `path` exists, belongs to root and cannot be written by everybody.
bool TrustedByRoot(const std::filesystem::path& path);

}  // namespace devbench::platform
