#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "ui/placement.h"

namespace devbench {
namespace {

struct Case {
  const char* what;
  QSize size;
  QRect centreOn;
  QRect workArea;
  QPoint expected;
};

TEST(CentredPositionTest, CentresThenKeepsInsideTheWorkArea) {
  const QRect screen(0, 0, 1920, 1040);
  const Case cases[] = {
      {"on the work area", {1000, 650}, screen, screen, {460, 195}},
      {"on an owner", {400, 200}, {100, 100, 1000, 650}, screen, {400, 325}},
      // Odd sums divide towards zero, like the integer halves they stand for.
      {"odd sizes", {401, 201}, {0, 0, 1001, 651}, screen, {300, 225}},
      {"pushed back from the right and bottom",
       {400, 200},
       {1700, 950, 200, 100},
       screen,
       {1520, 840}},
      {"pushed back from the left and top", {400, 200}, {-300, -200, 200, 100}, screen, {0, 0}},
      {"larger than the work area keeps its top left", {2000, 1200}, screen, screen, {0, 0}},
      {"a second monitor", {400, 200}, {1920, 0, 1280, 1024}, {1920, 0, 1280, 984}, {2360, 412}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CentredPosition(c.size, c.centreOn, c.workArea), c.expected);
  }
}

// A window opened while the main window is hidden is centred on the work area, not on the
// hidden window.
TEST(CentreWindowTest, IgnoresAHiddenOwner) {
  QWidget owner;
  owner.setGeometry(10, 10, 300, 200);
  QWidget dialog(&owner, Qt::Dialog);
  dialog.resize(200, 100);
  CentreWindow(&dialog);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(dialog.pos(), CentredPosition(dialog.frameSize(), area, area));
}

}  // namespace
}  // namespace devbench
