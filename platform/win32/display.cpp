/*
 * Answers true unconditionally on Windows, without asking the system anything.
 */
#include "platform/display.h"

namespace devbench::platform {

bool DisplayNamed() { return true; }

}  // namespace devbench::platform
