/*
 * Places a new top-level window: CentreWindow picks a reference window and a screen, and
 * CentredPosition does the arithmetic with exclusive right and bottom edges.
 */
#include "ui/placement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

namespace devbench {

QPoint CentredPosition(const QSize& size, const QRect& centreOn, const QRect& workArea) {
  // Edges as Windows rectangles count them: right and bottom are one past the last pixel.
  const int centreRight = centreOn.x() + centreOn.width();
  const int centreBottom = centreOn.y() + centreOn.height();
  const int areaRight = workArea.x() + workArea.width();
  const int areaBottom = workArea.y() + workArea.height();

  // Example: centreOn at x 100 with width 400 gives centreRight 500 and centre 300, so a window
  // 200 wide starts at x 200.
  int x = (centreOn.x() + centreRight) / 2 - size.width() / 2;
  int y = (centreOn.y() + centreBottom) / 2 - size.height() / 2;
  if (x + size.width() > areaRight) x = areaRight - size.width();
  if (y + size.height() > areaBottom) y = areaBottom - size.height();
  // The left and top checks come last, so they win when the window is larger than the work area.
  if (x < workArea.x()) x = workArea.x();
  if (y < workArea.y()) y = workArea.y();
  return {x, y};
}

void CentreWindow(QWidget* window) {
  QWidget* reference = window->parentWidget() != nullptr ? window->parentWidget()->window()
                                                         : QApplication::activeWindow();
  // The active window cannot serve as its own reference.
  if (reference == window) reference = nullptr;
  if (reference != nullptr && (!reference->isVisible() || reference->isMinimized())) {
    reference = nullptr;
  }

  QScreen* screen = nullptr;
  if (reference != nullptr) {
    // The screen under the reference's centre, then the reference's own screen, then the window's,
    // then the primary screen; with no screen at all the window is not moved.
    screen = QGuiApplication::screenAt(reference->frameGeometry().center());
    if (screen == nullptr) screen = reference->screen();
  }
  if (screen == nullptr) screen = window->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;

  const QRect workArea = screen->availableGeometry();
  const QRect centreOn = reference != nullptr ? reference->frameGeometry() : workArea;
  window->move(CentredPosition(window->frameSize(), centreOn, workArea));
}

}  // namespace devbench
