#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace devbench::platform {

// Replaces `file` with `bytes` so that readers see either the old or the new content, never a
// torn mix: the bytes go to `temp` (same folder), which is flushed to disk and renamed over
// `file`. An existing file keeps its mode (and its owner, where we may set it); a new one gets
// `new_mode` less the umask. With `force_mode` the file gets exactly `new_mode` instead, whatever
// the umask and the old file's mode: a file that holds secrets is created private and an old one
// readable by others is tightened. Returns 0, or the errno of the step that failed; `file` is
// then untouched and `temp` removed.
int ReplaceFile(const std::filesystem::path& file, const std::filesystem::path& temp,
                std::string_view bytes, mode_t new_mode, bool force_mode = false);

}  // namespace devbench::platform
