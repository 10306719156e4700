#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace devbench::platform {

FileLock::FileLock(const std::filesystem::path& file) {
  const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) state_ = State::Busy;
    close(fd);
    return;
  }
  file_ = fd;
  state_ = State::Acquired;
}

FileLock::~FileLock() {
  if (file_ >= 0) close(static_cast<int>(file_));
}

}  // namespace devbench::platform
