#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace devbench::sim {

// Writes to a temporary file beside path, then renames it over path, so a reader never sees a
// half-written file (the ports file tells waiting clients that the server is ready).
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         std::string& error);

bool ReadWholeFile(const std::filesystem::path& path, std::string& content, std::string& error);

}  // namespace devbench::sim
