#pragma once

#include <QIcon>

namespace devbench {

// The program icon ("ICON_LOGO"), also fit for the tray.
QIcon ProgramIcon();

// The icon of a tool in the main window's left list; `state` 0 to 5 as the list assigns them.
QIcon ToolIcon(int state);

// The pictures of the first-run guide's tiles.
enum class GuideTile { kLogin, kImport, kLater };
QIcon GuideIcon(GuideTile tile);

// The glyphs of the caption's image buttons.
enum class CaptionGlyph { kMenu, kSettings, kMinimise, kClose };
QIcon CaptionIcon(CaptionGlyph glyph);

}  // namespace devbench
