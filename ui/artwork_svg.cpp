/*
 * Renders the named SVG resource onto a transparent square pixmap of the given size, scaling the
 * drawing to fill it.
 */
#include <QPainter>
#include <QSvgRenderer>

#include "ui/artwork.h"

namespace devbench {

QPixmap ArtworkPixmap(const QString& name, int size) {
  QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(name));
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter);
  painter.end();
  return pixmap;
}

}  // namespace devbench
