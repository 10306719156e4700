#include <gtest/gtest.h>

#include <QFont>

#include "tests/ui/qt_warning_recorder.h"
#include "ui/look.h"

namespace devbench {
namespace {

// Layouts size fonts in pixels (ProgramFont) or in points; "one step smaller" must stay in the
// font's unit, or Qt is asked for a negative size, says so and keeps the old one.
TEST(LookTest, OneStepSmallerKeepsTheFontsUnit) {
  QFont pixels;
  pixels.setPixelSize(14);
  QFont points;
  points.setPointSizeF(10.5);
  struct Case {
    const char* what;
    QFont font;
    int pixelSize;
    double pointSize;
  } cases[] = {
      {"pixels", pixels, 13, -1},
      {"points", points, -1, 9.5},
  };
  test::QtWarningRecorder warnings;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QFont smaller = OneStepSmaller(c.font);
    EXPECT_EQ(smaller.pixelSize(), c.pixelSize);
    EXPECT_DOUBLE_EQ(smaller.pointSizeF(), c.pointSize);
    EXPECT_EQ(smaller.families(), c.font.families());
  }
  EXPECT_TRUE(warnings.Warnings().empty()) << warnings.Warnings().front().toStdString();
}

}  // namespace
}  // namespace devbench
