/*
 * Admin checks by effective user id and folder writability; the remaining answers are fixed on
 * this platform.
 */
#include "platform/privileges.h"

#include <unistd.h>

#include "platform/posix/folder_rights.h"

namespace devbench::platform {

bool IsRunningAsAdmin(const std::string& install_path, AdminGate gate) {
  return HasGateRights(geteuid() == 0, GateFolders(ResolveSetup(), install_path, gate),
                       ProbeFolder);
}

bool RunsElevated() { return geteuid() == 0; }

bool IsVistaOrLater() { return true; }

// Nothing is allowed: the call always returns false.
bool AllowWindowMessage(unsigned /*message*/, bool /*add*/) { return false; }

}  // namespace devbench::platform
