#include "ui/frame_painter.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/compositing.h"

namespace devbench {

namespace {

constexpr int kShadowWidth = 10;
constexpr int kBorderWidth = 1;
constexpr int kShadowDarkest = 72;  // alpha right next to the body
constexpr QRgb kBorderColour = 0xffb4becf;

// The shadow's corners and edges in one tile of (2w+1)² pixels, whose middle pixel stands for the
// body: each pixel is the darker the nearer it lies to the body. Edges are the middle row and
// column stretched, so the one tile serves every window size.
const QImage& ShadowTile() {
  static const QImage tile = [] {
    const int w = kShadowWidth;
    QImage image(2 * w + 1, 2 * w + 1, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const double distance = std::hypot(std::abs(x - w), std::abs(y - w)) - 0.5;
        const double far = std::clamp(distance / w, 0.0, 1.0);
        const int alpha = static_cast<int>(std::lround(kShadowDarkest * (1 - far) * (1 - far)));
        image.setPixel(x, y, qRgba(0, 0, 0, alpha));
      }
    }
    return image;
  }();
  return tile;
}

void PaintShadow(QPainter& painter, const QRect& outer) {
  const QImage& tile = ShadowTile();
  const int w = kShadowWidth;
  const int right = outer.width() - w;
  const int bottom = outer.height() - w;
  const int across = outer.width() - 2 * w;
  const int down = outer.height() - 2 * w;
  painter.drawImage(QRect(0, 0, w, w), tile, QRect(0, 0, w, w));
  painter.drawImage(QRect(right, 0, w, w), tile, QRect(w + 1, 0, w, w));
  painter.drawImage(QRect(0, bottom, w, w), tile, QRect(0, w + 1, w, w));
  painter.drawImage(QRect(right, bottom, w, w), tile, QRect(w + 1, w + 1, w, w));
  painter.drawImage(QRect(w, 0, across, w), tile, QRect(w, 0, 1, w));
  painter.drawImage(QRect(w, bottom, across, w), tile, QRect(w, w + 1, 1, w));
  painter.drawImage(QRect(0, w, w, down), tile, QRect(0, w, w, 1));
  painter.drawImage(QRect(right, w, w, down), tile, QRect(w + 1, w, w, 1));
}

// Paints the frame before the window's own painting; the body and its content lie above it.
class FramePainter : public QObject {
 public:
  FramePainter(QWidget* window, FrameKind kind) : QObject(window), kind_(kind) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      Paint(static_cast<QWidget*>(watched), static_cast<QPaintEvent*>(event)->region());
    }
    return false;
  }

 private:
  void Paint(QWidget* window, const QRegion& dirty) const {
    const int margin = FrameMargin(kind_);
    const QRect outer = window->rect();
    const QRegion frame =
        QRegion(outer).subtracted(outer.adjusted(margin, margin, -margin, -margin));
    // A window repaints under every child that changes; only the frame's own pixels matter here.
    if (!frame.intersects(dirty)) return;
    QPainter painter(window);
    if (kind_ == FrameKind::kShadow) {
      PaintShadow(painter, outer);
    } else {
      painter.setPen(QColor::fromRgba(kBorderColour));
      painter.drawRect(outer.adjusted(0, 0, -1, -1));
    }
  }

  FrameKind kind_;
};

}  // namespace

FrameKind FrameKindForThisDisplay() {
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform.startsWith(QLatin1String("wayland"))) {
    return FrameKind::kShadow;
  }
  if (platform == QLatin1String("xcb") && platform::CompositingManagerRunning()) {
    return FrameKind::kShadow;
  }
  return FrameKind::kBorder;
}

int FrameMargin(FrameKind kind) { return kind == FrameKind::kShadow ? kShadowWidth : kBorderWidth; }

void InstallFramePainter(QWidget* window, FrameKind kind) {
  if (kind == FrameKind::kShadow) window->setAttribute(Qt::WA_TranslucentBackground);
  window->installEventFilter(new FramePainter(window, kind));
}

}  // namespace devbench
