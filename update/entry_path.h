#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace devbench {

// base / path / name, with both "/" and "\" read as separators and "." and ".." resolved; letter
// case is kept. nullopt when the result would not lie inside `base` (absolute parts, "..",
// drive letters, NUL bytes): a manifest must never make us write or run anything elsewhere.
std::optional<std::filesystem::path> ComposeEntryPath(const std::filesystem::path& base,
                                                      const std::string& path,
                                                      const std::string& name);

}  // namespace devbench
