#pragma once

#include <QWidget>

namespace devbench {

// How a window's body is framed.
enum class FrameKind {
  kShadow,  // a soft shadow around the body, on a translucent window
  kBorder,  // a thin line around the body
};

// The shadow where this display blends translucent windows with what lies behind them: on X
// while a compositing manager runs, on Wayland, and offscreen, which keeps each window's alpha as
// a compositor would show it. Elsewhere the shadow would be a black band, so a border it is.
FrameKind FrameKindForThisDisplay();

// The room the frame takes on each side of the body.
int FrameMargin(FrameKind kind);

// Paints the frame in `window`'s margins around its body from now on. The shadow comes from one
// small image made once per process, and a change inside the body never redraws it.
void InstallFramePainter(QWidget* window, FrameKind kind);

}  // namespace devbench
