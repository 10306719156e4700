/*
 * Builds a one-line description of a setup: its kind, the reason it was chosen, and its
 * configuration, proposed SDK and autostart folders, each given as UTF-8.
 */
#include "platform/folders.h"
#include "platform/path_text.h"

namespace devbench::platform {

std::string DescribeSetup(const InstallationSetup& setup) {
  const char* kind = setup.kind == SetupKind::kMachineWide ? "machine-wide" : "per-user";
  return std::string(kind) + " setup (" + setup.reason + "): configuration in " +
         PathToUtf8(setup.app_data_root / "tarnvale" / "sdk") + ", SDK proposed in " +
         PathToUtf8(setup.program_files / "tarnvale" / "sdk") + ", autostart entry in " +
         PathToUtf8(setup.autostart);
}

}  // namespace devbench::platform
