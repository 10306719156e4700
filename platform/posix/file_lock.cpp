#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace devbench::platform {
namespace {

// flock has no time limit of its own: the waiting form asks again at this pace.
constexpr std::chrono::milliseconds kRetryPause{1};

int OpenLockFile(const std::filesystem::path& file) {
  const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0 || errno != EACCES) return fd;
  // A lock file another user made (an elevated run's) can still be locked through a read-only
  // descriptor.
  return open(file.c_str(), O_RDONLY | O_CLOEXEC);
}

}  // namespace

FileLock::FileLock(const std::filesystem::path& file)
    : FileLock(file, std::chrono::milliseconds::zero()) {}

FileLock::FileLock(const std::filesystem::path& file, std::chrono::milliseconds patience) {
  const int fd = OpenLockFile(file);
  if (fd < 0) return;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      if (errno == EWOULDBLOCK) state_ = State::Busy;
      close(fd);
      return;
    }
    std::this_thread::sleep_for(kRetryPause);
  }
  file_ = fd;
  state_ = State::Acquired;
}

FileLock::~FileLock() {
  if (file_ >= 0) close(static_cast<int>(file_));
}

}  // namespace devbench::platform
