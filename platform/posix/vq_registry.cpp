#include "platform/vq_registry.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/ini_file.h"

namespace devbench::platform {

std::string ReadVqInstallDirSetting() {
  const char* variable = std::getenv("XDG_CONFIG_DIRS");
  const std::string_view dirs = (variable && *variable) ? variable : "/etc/xdg";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::filesystem::path dir = dirs.substr(start, end - start);
    start = end + 1;
    // Relative entries are not allowed there; the XDG rules say to ignore them.
    if (!dir.is_absolute()) continue;
    const std::filesystem::path file = dir / "tarnvale" / "vq.conf";
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) continue;
    // The first file found answers, like the one registry key it stands for.
    return IniFile::Load(file).Get("vq", "InstallDir").value_or("");
  }
  return {};
}

}  // namespace devbench::platform
