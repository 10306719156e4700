#pragma once

#include <QWidget>

#include "ui/frame_painter.h"

namespace devbench {

// Makes a window built from a layout look like the program's windows: frameless, the program
// icon, its look (ApplyLook), its `body` framed (a drop shadow where the display can show one)
// and the window fixed at the body's size plus the frame. Dragging `caption` with the left button
// moves the window.
void ApplyWindowFrame(QWidget* window, QWidget* body, QWidget* caption,
                      FrameKind frame = FrameKindForThisDisplay());

}  // namespace devbench
