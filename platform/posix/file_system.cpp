/*
 * Tells whether two paths lie on one device as stat reports it; a path that cannot be stat'ed
 * gives false.
 */
#include "platform/file_system.h"

#include <sys/stat.h>

namespace devbench::platform {

bool OnSameFileSystem(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat first {};
  struct stat second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev;
}

}  // namespace devbench::platform
