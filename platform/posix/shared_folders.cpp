#include "platform/shared_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace devbench::platform {

std::error_code MakeSharedFolder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> missing;
  struct stat info {};
  for (std::filesystem::path at = folder; !at.empty(); at = at.parent_path()) {
    if (stat(at.c_str(), &info) == 0) break;
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
    // The umask may take more away, never give group or others the right to write.
    if (mkdir(at->c_str(), 0755) != 0 && errno != EEXIST) return {errno, std::generic_category()};
  }
  return {};
}

std::optional<Standing> ProbeStanding(const std::filesystem::path& path) {
  Standing standing;
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::nullopt;
    // What cannot be looked at cannot be vouched for.
    standing.link = true;
    return standing;
  }
  if (S_ISLNK(info.st_mode)) {
    standing.link = true;
    return standing;
  }
  const uid_t self = geteuid();
  if (info.st_uid == 0) {
    standing.owner = Standing::Owner::kSystem;
  } else if (info.st_uid == self) {
    standing.owner = Standing::Owner::kUser;
    standing.user = {true, true};
  }
  const bool othersWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  // With the sticky bit only an entry's owner may remove or rename it (as in /tmp).
  standing.others = {othersWrite, othersWrite && (info.st_mode & S_ISVTX) == 0};
  return standing;
}

}  // namespace devbench::platform
