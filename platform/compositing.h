#pragma once

namespace devbench::platform {

// Whether translucent windows are blended with what lies behind them. On Linux a compositing
// manager must run on the X display that DISPLAY names: one does while some client owns the
// selection "_NET_WM_CM_S<screen>"; false when there is no such display. On Windows desktop
// composition must be on (DwmIsCompositionEnabled).
bool CompositingManagerRunning();

}  // namespace devbench::platform
