#pragma once

#include <string>

namespace devbench::platform {

// What a gate asks about: the installation's folders, or those and the autostart folder too.
enum class AdminGate { kInstallation, kAutostart };

// "Administrator" means having the rights this installation needs. On Windows that is an
// elevated token (TokenElevation), whatever the gate; before Vista every user counts. On Linux:
// root, or a process that can write the configuration folder, the installation folder
// (`install_path`, else the proposed one) and, for kAutostart, the autostart folder of the setup;
// a folder not made yet counts by its nearest existing parent.
bool IsRunningAsAdmin(const std::string& install_path, AdminGate gate);
// Whether this process runs with administrator rights as such, whatever it may write: an elevated
// token on Windows, root on Linux. Such a process trusts nothing others could have placed.
bool RunsElevated();
// Whether the system has user account control (Windows 6.0 on); always true on Linux.
bool IsVistaOrLater();
// Lets `message` through the user-interface privilege isolation filter (add) or takes it out, so
// that an elevated instance still hears from ordinary ones. False on a system without the filter,
// Linux included, which callers ignore.
bool AllowWindowMessage(unsigned message, bool add);

}  // namespace devbench::platform
