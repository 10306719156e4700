#include "platform/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace devbench::platform {

std::error_code MakeFilePrivate(const std::filesystem::path& file) {
  // O_NOFOLLOW: a link put in the file's place must not make us change another file.
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return {errno, std::generic_category()};
  std::error_code error;
  if (fchmod(fd, 0600) != 0) error = {errno, std::generic_category()};
  close(fd);
  return error;
}

}  // namespace devbench::platform
