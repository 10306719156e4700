#include "platform/compositing.h"

#include <windows.h>

#include <dwmapi.h>

namespace devbench::platform {

// The desktop window manager blends translucent windows while composition is on, which is
// always from Windows 8 on; on Windows 7 the user may switch it off (the basic themes).
bool CompositingManagerRunning() {
  BOOL enabled = FALSE;
  return SUCCEEDED(DwmIsCompositionEnabled(&enabled)) && enabled;
}

}  // namespace devbench::platform
