#include "platform/links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace devbench::platform {

bool IsLink(const std::filesystem::path& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// unlink takes away the link, whatever it points to.
std::error_code RemoveLink(const std::filesystem::path& path) {
  if (unlink(path.c_str()) == 0) return {};
  return {errno, std::generic_category()};
}

}  // namespace devbench::platform
