#pragma once

#include <QPixmap>
#include <QString>

namespace devbench {

// Our artwork, resources/icons/<name>.svg, as a square picture of `size` pixels. Linux renders
// the SVG at run time (Qt SVG); the Windows build, whose Qt has no SVG module, carries the
// pictures the build rendered from the same SVG at every size the program asks for.
QPixmap ArtworkPixmap(const QString& name, int size);

}  // namespace devbench
