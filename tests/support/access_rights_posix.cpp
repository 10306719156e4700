/*
 * Reads and sets a path's group and other mode bits; a path that stat cannot read counts as open
 * to others.
 */
#include <sys/stat.h>

#include "tests/support/access_rights.h"

namespace devbench::test {

bool OthersHaveAccess(const std::filesystem::path& path) {
  struct stat info {};
  return stat(path.c_str(), &info) != 0 || (info.st_mode & 077) != 0;
}

void LetEveryoneChange(const std::filesystem::path& path) {
  std::filesystem::permissions(path, std::filesystem::perms::all);
}

}  // namespace devbench::test
