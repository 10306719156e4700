#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace devbench::platform {

// Writes `bytes` to a temporary file in the same folder, flushes it to disk and renames it over
// `file`, so readers see the old content or the new one, never a torn file. An existing file's
// permissions are kept. The error of the step that failed (the system's reason, such as "No space
// left on device"), the old file then untouched; no error when the new content is in place.
// Temporary files of `file` that a writer killed before its rename left behind are removed first,
// once their process no longer runs.
//
// A private file (one that may hold a password, a token or a session cookie) is written with
// mode 0600, whatever the umask, and an old one readable by others is tightened.
enum class FileAccess { kShared, kPrivate };
std::error_code WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                    FileAccess access = FileAccess::kShared);

}  // namespace devbench::platform
