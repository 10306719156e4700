#include "platform/privileges.h"

#include <unistd.h>

namespace devbench::platform {

bool IsRunningAsAdmin() { return geteuid() == 0; }

bool IsVistaOrLater() { return true; }

bool AllowWindowMessage(unsigned /*message*/, bool /*add*/) { return false; }

}  // namespace devbench::platform
