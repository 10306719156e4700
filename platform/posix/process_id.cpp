/*
 * Gives this process's id and tests whether another process still exists.
 */
#include "platform/common/process_id.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace devbench::platform {

std::uint64_t OwnProcessId() { return static_cast<std::uint64_t>(getpid()); }

bool ProcessHasEnded(std::uint64_t pid) {
  // Signal 0 only checks: EPERM means it exists under another user, so only ESRCH counts as ended.
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace devbench::platform
