/*
 * Loops on plain write and read calls until every byte is written or end of file is reached,
 * retrying after EINTR.
 */
#include "platform/posix/fd_io.h"

#include <unistd.h>

#include <cerrno>

namespace devbench::platform {

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A short write only drops what went out; the rest goes next round.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

bool ReadAll(int fd, std::string& bytes) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) return true;
    // On a read error, bytes keeps whatever was appended before it.
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace devbench::platform
