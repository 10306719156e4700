#pragma once

#include <filesystem>

namespace devbench::platform {

// Whether two existing paths lie on one file system (Linux) or volume (Windows), so that a file
// of one can be linked or renamed into the other. False when either cannot be looked at.
bool OnSameFileSystem(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace devbench::platform
