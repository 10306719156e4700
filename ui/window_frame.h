#pragma once

#include <QWidget>

namespace devbench {

// Room around a window's body for its drop shadow, in pixels.
inline constexpr int kShadowMargin = 10;

// Makes a window built from a layout look like the program's windows: frameless, translucent,
// the program icon, its look (ApplyLook), its `body` framed by a drop shadow and the window fixed
// at the body's size plus the shadow. Dragging `caption` with the left button moves the window.
void ApplyWindowFrame(QWidget* window, QWidget* body, QWidget* caption);

}  // namespace devbench
