#include "platform/posix/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/posix/fd_io.h"

namespace devbench::platform {
namespace {

// Writes and flushes the temporary file; the rename is the caller's.
int FillTemp(int fd, const std::filesystem::path& file, std::string_view bytes,
             std::optional<mode_t> forced_mode) {
  // The umask does not apply to fchmod, so a forced mode is exact.
  if (forced_mode && fchmod(fd, *forced_mode) != 0) return errno;
  struct stat old {};
  if (stat(file.c_str(), &old) == 0) {
    if (!forced_mode && fchmod(fd, old.st_mode & 07777) != 0) return errno;
    // Only root may give the file away; anyone else keeps owning what they wrote.
    if (geteuid() == 0 && fchown(fd, old.st_uid, old.st_gid) != 0) return errno;
  } else if (errno != ENOENT) {
    return errno;
  }
  if (const int error = WriteAll(fd, bytes)) return error;
  if (fsync(fd) != 0) return errno;
  return 0;
}

}  // namespace

int ReplaceFile(const std::filesystem::path& file, const std::filesystem::path& temp,
                std::string_view bytes, mode_t new_mode, bool force_mode) {
  // A temp left behind by an earlier failed attempt would keep its old mode: start afresh.
  unlink(temp.c_str());
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, new_mode);
  if (fd < 0) return errno;
  int error = FillTemp(fd, file, bytes, force_mode ? std::optional(new_mode) : std::nullopt);
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temp.c_str(), file.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temp.c_str());
    return error;
  }
  // Make the rename itself durable; the new content is already complete either way.
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return 0;
}

}  // namespace devbench::platform
