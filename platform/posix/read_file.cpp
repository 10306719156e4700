/*
 * Reads a whole file into a string through open and ReadAll, and reports any failure as an errno
 * in the generic category.
 */
#include "platform/common/read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/fd_io.h"

namespace devbench::platform {

std::error_code ReadWholeFile(const std::filesystem::path& file, std::string& bytes) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {errno, std::generic_category()};
  const bool read_all = ReadAll(fd, bytes);
  // errno is saved before close, which may overwrite it.
  const int read_error = errno;
  close(fd);
  return read_all ? std::error_code() : std::error_code(read_error, std::generic_category());
}

}  // namespace devbench::platform
