/*
 * Decides where data, programs and autostart entries go. A set DEVBENCH_COMMON_APPDATA wins;
 * otherwise ChooseAppDataRoot picks the root. The setup is machine-wide exactly when that root
 * equals system_root.
 */
#include "platform/posix/setup_choice.h"

#include "platform/posix/app_data_root.h"

namespace devbench::platform {
namespace {

// An empty override counts as unset, so `own` is used.
std::filesystem::path OverrideOr(const std::string& overridden, std::filesystem::path own) {
  return overridden.empty() ? own : std::filesystem::path(overridden);
}

}  // namespace

InstallationSetup ChooseSetup(const SetupSources& sources) {
  InstallationSetup setup;
  if (!sources.app_data_override.empty()) {
    setup.app_data_root = sources.app_data_override;
    setup.reason = "DEVBENCH_COMMON_APPDATA is set";
  } else {
    setup.app_data_root = ChooseAppDataRoot(sources.system_root, sources.data_home, &setup.reason);
    if (setup.reason.empty()) {
      setup.reason = (sources.system_root / "tarnvale").string() + " is writable";
    }
  }
  // An override equal to system_root is also machine-wide: DEVBENCH_COMMON_APPDATA=/var/lib gives
  // program_files /opt.
  const bool machineWide = setup.app_data_root == sources.system_root;
  setup.kind = machineWide ? SetupKind::kMachineWide : SetupKind::kPerUser;
  setup.program_files = OverrideOr(sources.program_files_override,
                                   machineWide ? "/opt" : sources.home / ".local" / "opt");
  setup.autostart =
      OverrideOr(sources.autostart_override,
                 machineWide ? "/etc/xdg/autostart" : sources.config_home / "autostart");
  return setup;
}

}  // namespace devbench::platform
