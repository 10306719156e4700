// The frame around every window: a shadow in the window's margins where the display can blend
// it, a thin border elsewhere, and nothing of it redrawn when the body's content changes.
#include <gtest/gtest.h>

#include <QEvent>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QTest>
#include <QVBoxLayout>
#include <vector>

#include "ui/window_frame.h"

namespace devbench {
namespace {

constexpr QSize kBody(200, 120);

// A window built as the layouts build theirs: a body named "frame_body" filling its layout.
struct FramedWindow {
  explicit FramedWindow(FrameKind kind) {
    auto* layout = new QVBoxLayout(&window);
    body = new QFrame(&window);
    body->setObjectName("frame_body");
    body->setFixedSize(kBody);
    label = new QLabel("0", body);
    layout->addWidget(body);
    ApplyWindowFrame(&window, body, nullptr, kind);
  }
  QWidget window;
  QFrame* body;
  QLabel* label;
};

// Writes down the region of every paint event a widget gets.
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
  std::vector<QRegion> regions;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      regions.push_back(static_cast<QPaintEvent*>(event)->region());
    }
    return false;
  }
};

TEST(WindowFrameTest, ShadowWhereTheDisplayBlendsItElseABorder) {
  struct Case {
    const char* what;
    FrameKind kind;
    int margin;
    bool translucent;
  } cases[] = {
      {"shadow", FrameKind::kShadow, 10, true},
      {"border", FrameKind::kBorder, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FramedWindow framed(c.kind);
    EXPECT_EQ(framed.window.size(), kBody + QSize(2 * c.margin, 2 * c.margin));
    EXPECT_EQ(framed.window.testAttribute(Qt::WA_TranslucentBackground), c.translucent);
    EXPECT_EQ(framed.body->graphicsEffect(), nullptr) << "an effect redraws with every change";

    const QImage image = framed.window.grab().toImage();
    const int middle = c.margin + kBody.height() / 2;
    const QRgb corner = image.pixel(0, 0);
    const QRgb besideBody = image.pixel(c.margin - 1, middle);
    EXPECT_EQ(image.pixel(c.margin + 1, middle), qRgb(255, 255, 255)) << "the body";
    if (c.translucent) {
      EXPECT_EQ(qAlpha(corner), 0) << "the shadow fades out before the window's edge";
      EXPECT_GT(qAlpha(besideBody), 0);
      EXPECT_LT(qAlpha(besideBody), 255);
    } else {
      EXPECT_EQ(qAlpha(corner), 255);
      EXPECT_EQ(besideBody, corner) << "one line all round";
      EXPECT_NE(corner, qRgb(255, 255, 255));
    }
  }
}

TEST(WindowFrameTest, ChangesInsideTheBodyLeaveTheFrameAlone) {
  FramedWindow framed(FrameKind::kShadow);
  PaintRecorder windowPaints(&framed.window);
  PaintRecorder labelPaints(framed.label);
  framed.window.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !labelPaints.regions.empty(); }));
  windowPaints.regions.clear();
  labelPaints.regions.clear();

  framed.label->setText("1");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !labelPaints.regions.empty(); }));
  const QRect body = framed.body->geometry();
  for (const QRegion& region : windowPaints.regions) {
    EXPECT_TRUE(region.subtracted(body).isEmpty()) << "repainted beyond the body";
  }
}

}  // namespace
}  // namespace devbench
