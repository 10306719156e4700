/*
 * A display counts as named when DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is set to a non-empty
 * value.
 */
#include "platform/display.h"

#include <cstdlib>

namespace devbench::platform {
namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool DisplayNamed() { return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM"); }

}  // namespace devbench::platform
