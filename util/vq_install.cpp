/*
 * Reads the VQ service's recorded install folder from the platform layer and checks that the
 * folder still exists.
 */
#include "util/vq_install.h"

#include <filesystem>
#include <system_error>

#include "platform/vq_registry.h"

namespace devbench {

std::string ReadVqInstallDir() { return platform::ReadVqInstallDirSetting(); }

bool IsVqInstalled() {
  const std::string folder = ReadVqInstallDir();
  std::error_code ignored;
  return !folder.empty() && std::filesystem::exists(folder, ignored);
}

}  // namespace devbench
