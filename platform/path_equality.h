#pragma once

#include <filesystem>
#include <string>

namespace devbench::platform {

// Whether two paths name the same file as this system's file systems see names: Windows ignores
// the letter case of names, Linux does not. Both paths are compared as given (no canonicalising).
bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b);

// A key under which two paths fall together exactly when SamePath holds; for maps and sets of
// paths.
std::string PathKey(const std::filesystem::path& path);

}  // namespace devbench::platform
