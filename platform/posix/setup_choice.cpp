#include "platform/posix/setup_choice.h"

#include "platform/posix/app_data_root.h"

namespace devbench::platform {
namespace {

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
  const bool machineWide = setup.app_data_root == sources.system_root;
  setup.kind = machineWide ? SetupKind::kMachineWide : SetupKind::kPerUser;
  setup.program_files = OverrideOr(sources.program_files_override,
                                   machineWide ? "/opt" : sources.home / ".local" / "opt");
  setup.autostart =
      OverrideOr(sources.autostart_override,
                 machineWide ? "/etc/xdg/autostart" : sources.config_home / "autostart");
  return setup;
}

std::string DescribeSetup(const InstallationSetup& setup) {
  const char* kind = setup.kind == SetupKind::kMachineWide ? "machine-wide" : "per-user";
  return std::string(kind) + " setup (" + setup.reason + "): configuration in " +
         (setup.app_data_root / "tarnvale" / "sdk").string() + ", SDK proposed in " +
         (setup.program_files / "tarnvale" / "sdk").string() + ", autostart entry in " +
         setup.autostart.string();
}

}  // namespace devbench::platform
