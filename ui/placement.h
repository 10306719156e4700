#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace devbench {

// Where a window of `size` goes: its centre on the centre of `centreOn`, then pushed left or up
// so that it ends inside `workArea`, then right or down so that it starts inside it (so a window
// larger than the work area keeps its top-left corner visible).
QPoint CentredPosition(const QSize& size, const QRect& centreOn, const QRect& workArea);

// Places a new top-level window: centred on its owner (or, without one, on the active window)
// when that is visible and not minimised, otherwise on the work area of its screen; kept inside
// that screen's work area. Moves only: no resize, no activation.
void CentreWindow(QWidget* window);

}  // namespace devbench
