#include "platform/locked_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/posix/fd_io.h"

namespace devbench::platform {

LockedFile::~LockedFile() { Close(); }

bool LockedFile::Open(const std::filesystem::path& file) {
  Close();
  // Close-on-exec: a program we start must not inherit the lock and hold it after we end.
  const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // flock belongs to the open file description, so a second open in this very process is
  // refused as well as one in another process.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  file_ = fd;
  return true;
}

bool LockedFile::Append(std::string_view bytes) {
  return IsOpen() && WriteAll(static_cast<int>(file_), bytes) == 0;
}

void LockedFile::Close() {
  if (!IsOpen()) return;
  close(static_cast<int>(file_));
  file_ = kNoFile;
}

}  // namespace devbench::platform
