/*
 * Gives windows the program's look. ApplyLook sets the program font and the style sheet read from
 * resources, then puts a hand cursor on buttons whose control kind is "link" or "imgbtn".
 * ApplyProgramFont sets the same font for the whole application.
 */
#include "ui/look.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>

#include "ui/find_control.h"

namespace devbench {

namespace {

const QString& StyleSheet() {
  // The sheet is read once, on first use. A resource that cannot be opened yields an empty sheet.
  static const QString sheet = [] {
    QFile file(QStringLiteral(":/styles/devbench.qss"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }();
  return sheet;
}

}  // namespace

QFont ProgramFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"),
                    QStringLiteral("Noto Sans CJK SC")});
  font.setPixelSize(14);
  return font;
}

QFont OneStepSmaller(QFont font) {
  // A 14-pixel font becomes 13 pixels. A font sized in points has a pixel size of -1, so the point
  // branch runs and 10pt becomes 9pt; at 1 or below the font comes back unchanged.
  if (font.pixelSize() > 1) {
    font.setPixelSize(font.pixelSize() - 1);
  } else if (font.pointSizeF() > 1) {
    font.setPointSizeF(font.pointSizeF() - 1);
  }
  return font;
}

void ApplyLook(QWidget* window) {
  window->setFont(ProgramFont());
  window->setStyleSheet(StyleSheet());
  for (QPushButton* button : window->findChildren<QPushButton*>()) {
    const std::string kind = ControlKind(button);
    if (kind == "link" || kind == "imgbtn") button->setCursor(Qt::PointingHandCursor);
  }
}

void ApplyProgramFont() { QApplication::setFont(ProgramFont()); }

}  // namespace devbench
