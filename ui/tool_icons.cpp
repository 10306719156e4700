#include "ui/tool_icons.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <array>

namespace devbench {

namespace {

// A rounded tile in `colour` with a short white label: plain artwork that needs no image files.
QPixmap Tile(int size, const QColor& colour, const QString& label, bool framed = false) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // A white frame keeps the tile visible on the caption band, which has the tile's colour.
  const qreal frame = framed ? std::max(1.0, size / 16.0) : 0.0;
  painter.setPen(framed ? QPen(Qt::white, frame) : QPen(Qt::NoPen));
  painter.setBrush(colour);
  const QRectF tile =
      QRectF(0, 0, size, size).adjusted(frame / 2, frame / 2, -frame / 2, -frame / 2);
  painter.drawRoundedRect(tile, size / 5.0, size / 5.0);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  font.setPixelSize(label.size() > 2 ? size * 3 / 10 : size * 4 / 10);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, label);
  return pixmap;
}

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 32, 64}) icon.addPixmap(Tile(size, QColor(0x5a, 0x7d, 0xbd), "K", true));
  return icon;
}

QIcon ToolIcon(int state) {
  struct Look {
    QColor colour;
    const char* label;
  };
  // State 0 is the user tool; 1 to 5 follow the list from the protection tool down.
  static const std::array<Look, 6> kLooks = {{
      {QColor(0x3d, 0x9b, 0x8f), "VQ"},
      {QColor(0x5a, 0x7d, 0xbd), "KP"},
      {QColor(0x8a, 0x6d, 0xc4), "VC"},
      {QColor(0xe0, 0x8a, 0x3c), "API"},
      {QColor(0x4f, 0x9d, 0xd6), "LIB"},
      {QColor(0x6e, 0x8b, 0x3d), "DOC"},
  }};
  const Look& look = kLooks[static_cast<std::size_t>(state) % kLooks.size()];
  return QIcon(Tile(40, look.colour, QString::fromLatin1(look.label)));
}

QIcon CaptionIcon(CaptionGlyph glyph) {
  constexpr int kSize = 20;
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
  switch (glyph) {
    case CaptionGlyph::kMenu:
      for (int y : {5, 10, 15}) painter.drawLine(3, y, 17, y);
      break;
    case CaptionGlyph::kSettings:
      painter.drawEllipse(QPointF(10, 10), 3.5, 3.5);
      for (int i = 0; i < 8; ++i) {
        painter.save();
        painter.translate(10, 10);
        painter.rotate(45.0 * i);
        painter.drawLine(0, -6, 0, -8);
        painter.restore();
      }
      break;
    case CaptionGlyph::kMinimise:
      painter.drawLine(4, 10, 16, 10);
      break;
    case CaptionGlyph::kClose:
      painter.drawLine(5, 5, 15, 15);
      painter.drawLine(15, 5, 5, 15);
      break;
  }
  return QIcon(pixmap);
}

}  // namespace devbench
