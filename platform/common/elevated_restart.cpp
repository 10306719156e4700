/*
 * Allows an elevated restart when the program already runs elevated. Otherwise it is allowed only
 * when its folder and executable are both system-owned, are not links, and cannot be added to or
 * replaced by the user or others.
 */
#include "platform/elevation.h"
#include "platform/folders.h"
#include "platform/privileges.h"

namespace devbench::platform {
namespace {

// A failed probe (nullopt) never passes this check.
bool SystemsAlone(const std::optional<Standing>& standing) {
  return standing && !standing->link && standing->owner == Standing::Owner::kSystem &&
         !standing->user.add && !standing->user.replace && !standing->others.add &&
         !standing->others.replace;
}

}  // namespace

bool MayRestartElevated(bool elevated, const std::optional<Standing>& folder,
                        const std::optional<Standing>& program) {
  return elevated || (SystemsAlone(folder) && SystemsAlone(program));
}

bool MayRestartElevated() {
  const std::filesystem::path program = ExecutablePath();
  return MayRestartElevated(RunsElevated(), ProbeStanding(program.parent_path()),
                            ProbeStanding(program));
}

}  // namespace devbench::platform
