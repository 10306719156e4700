/*
 * ReplacedThroughUpdater always answers false on this platform.
 */
#include "platform/self_replacement.h"

namespace devbench::platform {

bool ReplacedThroughUpdater() { return false; }

}  // namespace devbench::platform
