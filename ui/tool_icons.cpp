#include "ui/tool_icons.h"

#include <QPainter>
#include <QPixmap>
#include <array>
#include <initializer_list>

#include "ui/artwork.h"

namespace devbench {

namespace {

// Our artwork is drawn as SVG (resources/icons) and rendered at each size a list, the caption or
// the tray asks for, so it stays sharp at any scale. The Windows build renders these sizes
// (kArtworkSizes in ui/CMakeLists.txt) ahead.
QIcon SvgIcon(const QString& name, std::initializer_list<int> sizes) {
  QIcon icon;
  for (const int size : sizes) icon.addPixmap(ArtworkPixmap(name, size));
  return icon;
}

}  // namespace

QIcon ProgramIcon() { return SvgIcon(QStringLiteral("program"), {16, 22, 24, 32, 48, 64, 128}); }

QIcon ToolIcon(int state) {
  // State 0 is the user tool; 1 to 5 follow the list from the protection tool down.
  static const std::array<const char*, 6> kNames = {
      "tool_vq", "tool_protect", "tool_vendor", "tool_api", "tool_lib", "tool_doc",
  };
  return SvgIcon(QString::fromLatin1(kNames[static_cast<std::size_t>(state) % kNames.size()]),
                 {40, 80});
}

QIcon GuideIcon(GuideTile tile) {
  switch (tile) {
    case GuideTile::kLogin:
      return SvgIcon(QStringLiteral("guide_login"), {48, 96});
    case GuideTile::kImport:
      return SvgIcon(QStringLiteral("guide_import"), {48, 96});
    case GuideTile::kLater:
      break;
  }
  return SvgIcon(QStringLiteral("guide_later"), {48, 96});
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
