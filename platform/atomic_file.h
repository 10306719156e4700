#pragma once

#include <filesystem>
#include <string_view>

namespace devbench::platform {

// Writes `bytes` to a temporary file in the same folder, flushes it to disk and renames it over
// `file`, so readers see the old content or the new one, never a torn file. An existing file's
// permissions are kept. False when any step failed; the old file is then untouched.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace devbench::platform
