#pragma once

namespace devbench::platform {

// Whether a compositing manager runs on the X display that DISPLAY names: one does while some
// client owns the selection "_NET_WM_CM_S<screen>". Only then are translucent windows blended with
// what lies behind them. False when there is no such display.
bool CompositingManagerRunning();

}  // namespace devbench::platform
