#pragma once

#include <cstdint>

namespace devbench::platform {

// This process's id, as the system numbers processes.
std::uint64_t OwnProcessId();

// True when no process with this id runs any more (false while it runs, or when that cannot be
// told).
bool ProcessHasEnded(std::uint64_t pid);

}  // namespace devbench::platform
