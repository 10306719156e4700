/*
 * Loads the build-rendered PNG resource for this name and size; a size that was never rendered
 * gives a null pixmap.
 */
#include "ui/artwork.h"

namespace devbench {

QPixmap ArtworkPixmap(const QString& name, int size) {
  return QPixmap(QStringLiteral(":/artwork/%1/%2x%2.png").arg(name).arg(size));
}

}  // namespace devbench
