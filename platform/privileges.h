#pragma once

namespace devbench::platform {

// Running with administrator rights means effective user id 0 here.
bool IsRunningAsAdmin();
// Always true on this platform: there is no pre-UAC system to tell apart.
bool IsVistaOrLater();
// There is no message privilege filter here; always false, which callers ignore.
bool AllowWindowMessage(unsigned message, bool add);

}  // namespace devbench::platform
