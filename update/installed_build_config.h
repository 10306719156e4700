#pragma once

#include <json/json.h>

#include <cstdint>
#include <optional>
#include <string>

#include "config/config_values.h"
#include "update/update_context.h"

namespace devbench {

// What config.ini says of the installed build. A copy step stores it together with the new
// manifest, and its journal carries it, so that a start after a kill between the manifest and
// config.ini stores it as well: the version shown, the one `check` compares and the kept builds'
// names always follow the files that are installed.
struct InstalledBuildConfig {
  std::string sdkVersion;
  std::string developerId;
  std::int32_t forceUpdate = 0;
  bool signOut = false;  // an offline import signs the developer out
};

// What the copy step of `context` installs.
InstalledBuildConfig InstalledBuildConfigOf(const UpdateContext& context);

Json::Value InstalledBuildConfigJson(const InstalledBuildConfig& config);
// nullopt when `json` is not such an object (a journal written before it carried one).
std::optional<InstalledBuildConfig> ReadInstalledBuildConfig(const Json::Value& json);

void ApplyInstalledBuildConfig(const InstalledBuildConfig& config, ConfigValues& values);

}  // namespace devbench
