// The lock is the process's one piece of single-instance state; the session's file names and the
// hand-over live in instance_hand_over.cpp.
#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace devbench::platform {
namespace {

std::atomic<int> lockFd{-1};

}  // namespace

InstanceLock AcquireSingleInstanceLock(const std::filesystem::path& lockFile) {
  if (HoldsSingleInstanceLock()) return InstanceLock::Acquired;
  // O_NOFOLLOW: in the shared /tmp fallback somebody else may have put a link there.
  const int fd = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return InstanceLock::Unavailable;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    close(fd);
    return busy ? InstanceLock::HeldElsewhere : InstanceLock::Unavailable;
  }
  lockFd.store(fd);
  return InstanceLock::Acquired;
}

void ReleaseSingleInstanceLock() {
  // The exchange makes exactly one caller the one that closes, whichever thread comes first.
  const int fd = lockFd.exchange(-1);
  if (fd >= 0) close(fd);
}

bool HoldsSingleInstanceLock() { return lockFd.load() >= 0; }

}  // namespace devbench::platform
