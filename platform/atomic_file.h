#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace devbench::platform {

// Writes `bytes` to a temporary file in the same folder, flushes it to disk and renames it over
// `file` (rename on Linux, MoveFileExW on Windows), so readers see the old content or the new
// one, never a torn file, and a kill leaves one of them. An existing file's permissions (its
// mode, its access list) are kept. The error of the step that failed (the system's reason, such
// as "No space left on device"), the old file then untouched; no error when the new content is in
// place.
// Temporary files of `file` that a writer killed before its rename left behind are removed first,
// once their process no longer runs.
//
// A private file (one that may hold a password, a token or a session cookie) is the owner's
// alone: mode 0600 whatever the umask on Linux; on Windows an access list for the user, SYSTEM
// and the administrators only, nothing taken over from the folder. An old one readable by others
// is tightened.
enum class FileAccess { kShared, kPrivate };
std::error_code WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                    FileAccess access = FileAccess::kShared);

}  // namespace devbench::platform
