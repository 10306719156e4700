/*
 * On Windows, replacement always goes through the updater.
 */
#include "platform/self_replacement.h"

namespace devbench::platform {

bool ReplacedThroughUpdater() { return true; }

}  // namespace devbench::platform
