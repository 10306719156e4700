#pragma once

#include <filesystem>

namespace devbench::platform {

// A new name for a temporary file of `file` in the same folder, ".<name>.<pid>.<n>.tmp", unique
// per process and write, so that two writers never share one.
std::filesystem::path NewTempFile(const std::filesystem::path& file);

// A writer killed between creating its temporary file and the rename leaves the file behind for
// good. Those of `file` whose process no longer runs are removed; a live writer's stay.
void RemoveStaleTemporaries(const std::filesystem::path& file);

}  // namespace devbench::platform
