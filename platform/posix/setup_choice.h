#pragma once

#include <filesystem>
#include <string>

#include "platform/folders.h"

namespace devbench::platform {

// What the setup is chosen from: the overrides (empty when unset) and the folders of the system
// and of the user.
struct SetupSources {
  std::string app_data_override;       // DEVBENCH_COMMON_APPDATA
  std::string program_files_override;  // DEVBENCH_PROGRAM_FILES
  std::string autostart_override;      // DEVBENCH_AUTOSTART_DIR
  std::filesystem::path system_root;   // /var/lib
  std::filesystem::path home;
  std::filesystem::path data_home;    // ${XDG_DATA_HOME:-~/.local/share}
  std::filesystem::path config_home;  // ${XDG_CONFIG_HOME:-~/.config}
};

// Probes (and may create) <system_root>/tarnvale unless the application-data root is overridden.
InstallationSetup ChooseSetup(const SetupSources& sources);

}  // namespace devbench::platform
