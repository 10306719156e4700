#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

namespace devbench {

// The program's font: "Microsoft YaHei" where it is installed, else a CJK font of this system
// (without one Chinese text shows as boxes), at 14 pixels.
QFont ProgramFont();

// The font layouts call "one step smaller": one unit less in the unit the font is sized in, so
// that a font sized in pixels (ProgramFont) is not asked for a size in points it does not have.
QFont OneStepSmaller(QFont font);

// The look of every window: font, palette and control styles (resources/styles/devbench.qss),
// hand cursors on links and image buttons.
void ApplyLook(QWidget* window);

// For the application as a whole, so that menus and tooltips share the font.
void ApplyProgramFont();

}  // namespace devbench
