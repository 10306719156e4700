/*
 * Decides where machine-wide data lives by creating system_root/tarnvale (or finding it there) and
 * checking that it can be written and entered, else falls back to the per-user root with a
 * one-line reason.
 */
#include "platform/posix/app_data_root.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace devbench::platform {

std::filesystem::path ChooseAppDataRoot(const std::filesystem::path& system_root,
                                        const std::filesystem::path& per_user_root,
                                        std::string* note) {
  const std::filesystem::path probe = system_root / "tarnvale";
  int error = 0;
  if (mkdir(probe.c_str(), 0755) != 0 && errno != EEXIST) {
    error = errno;
  } else if (faccessat(AT_FDCWD, probe.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    error = errno;
  }
  if (error == 0) return system_root;
  // The reason names the probed folder and the errno text of whichever step failed.
  if (note) {
    *note = probe.string() + " cannot be used (" + std::strerror(error) + "); keeping data in " +
            per_user_root.string();
  }
  return per_user_root;
}

}  // namespace devbench::platform
