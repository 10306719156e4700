#pragma once

#include <string>

namespace devbench::platform {

// What a gate asks about: the installation's folders, or those and the autostart folder too.
enum class AdminGate { kInstallation, kAutostart };

// "Administrator" means having the rights this installation needs, which on Windows is exactly
// what elevation grants: root, or a process that can write the configuration folder, the
// installation folder (`install_path`, else the proposed one) and, for kAutostart, the
// autostart folder of the setup. A folder not made yet counts by its nearest existing parent.
bool IsRunningAsAdmin(const std::string& install_path, AdminGate gate);
// Always true on this platform: there is no pre-UAC system to tell apart.
bool IsVistaOrLater();
// There is no message privilege filter here; always false, which callers ignore.
bool AllowWindowMessage(unsigned message, bool add);

}  // namespace devbench::platform
