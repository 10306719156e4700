/*
 * Decides whether this process may write the folders an admin gate needs. ProbeFolder classifies
 * one path, CanWriteFolder climbs from a folder to its nearest existing parent and lets that one
 * decide, GateFolders lists the folders for a gate, and HasGateRights joins these, with root
 * passing without any probe. The probe is a parameter, so any FolderProbe can stand in for
 * ProbeFolder.
 */
#include "platform/posix/folder_rights.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace devbench::platform {

FolderAccess ProbeFolder(const std::filesystem::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    // Anything but absence (a file in the way, a parent we may not enter) leaves no way in.
    return errno == ENOENT ? FolderAccess::kMissing : FolderAccess::kReadOnly;
  }
  if (!S_ISDIR(info.st_mode)) return FolderAccess::kReadOnly;
  // The effective ids decide, as they do when the files are written.
  return faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? FolderAccess::kWritable
                                                                         : FolderAccess::kReadOnly;
}

bool CanWriteFolder(const std::filesystem::path& folder, const FolderProbe& probe) {
  std::error_code ec;
  // Made absolute and normalized so the climb below follows the path as written: for "x/../y" in
  // /home/u it probes /home/u/y, then /home/u.
  std::filesystem::path path = std::filesystem::absolute(folder, ec).lexically_normal();
  if (ec) return false;
  // "a/b/" names the folder "a/b".
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  for (;;) {
    switch (probe(path)) {
      case FolderAccess::kWritable:
        return true;
      case FolderAccess::kReadOnly:
        return false;
      case FolderAccess::kMissing:
        break;
    }
    // A missing root ends the climb with false, since the root's parent_path is the root itself
    // and the loop would never end.
    if (path == path.root_path()) return false;
    path = path.parent_path();
  }
}

std::vector<std::filesystem::path> GateFolders(const InstallationSetup& setup,
                                               const std::string& install_path, AdminGate gate) {
  // An empty install_path falls back to the program-files folder of `setup`; a given one is used
  // as it stands.
  std::vector<std::filesystem::path> folders = {
      setup.app_data_root / "tarnvale" / "sdk",
      install_path.empty() ? setup.program_files / "tarnvale" / "sdk"
                           : std::filesystem::path(install_path),
  };
  // Only the autostart gate adds the autostart folder, so it checks three folders and every other
  // gate two.
  if (gate == AdminGate::kAutostart) folders.push_back(setup.autostart);
  return folders;
}

bool HasGateRights(bool root, const std::vector<std::filesystem::path>& folders,
                   const FolderProbe& probe) {
  // Root short-circuits, so nothing is probed; an empty folder list counts as writable.
  return root || std::ranges::all_of(folders, [&probe](const std::filesystem::path& folder) {
           return CanWriteFolder(folder, probe);
         });
}

}  // namespace devbench::platform
