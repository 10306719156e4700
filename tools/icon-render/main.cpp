// devbench-icon-render: draws an SVG into square pictures of the given sizes, so the installed
// icon theme, and Windows' Explorer and Start menu, get crisp pictures for the sizes they ask for
// without a converter of their own.
//   devbench-icon-render SVG OUT_FOLDER SIZE...   writes OUT_FOLDER/SIZExSIZE.png per size
//   devbench-icon-render SVG FILE.ico SIZE...     writes one Windows icon holding every size
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <QtEndian>
#include <cstdio>

namespace {

QImage Render(QSvgRenderer& renderer, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  painter.end();
  return image;
}

void Append16(QByteArray& out, quint16 value) {
  value = qToLittleEndian(value);
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void Append32(QByteArray& out, quint32 value) {
  value = qToLittleEndian(value);
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// An icon file whose pictures are PNG images, which Windows reads since Vista: the header, one
// directory entry per picture (a width or height of 256 is written as 0), then the images.
QByteArray IconFile(const QList<QImage>& images) {
  QList<QByteArray> pngs;
  for (const QImage& image : images) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    pngs.append(png);
  }
  QByteArray out;
  Append16(out, 0);  // reserved
  Append16(out, 1);  // an icon, not a cursor
  Append16(out, static_cast<quint16>(images.size()));
  quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
  for (qsizetype i = 0; i < images.size(); ++i) {
    const int size = images[i].width();
    out.append(static_cast<char>(size >= 256 ? 0 : size));
    out.append(static_cast<char>(size >= 256 ? 0 : size));
    out.append(char{0});  // no palette
    out.append(char{0});  // reserved
    Append16(out, 1);     // colour planes
    Append16(out, 32);    // bits per pixel
    Append32(out, static_cast<quint32>(pngs[i].size()));
    Append32(out, offset);
    offset += static_cast<quint32>(pngs[i].size());
  }
  for (const QByteArray& png : pngs) out.append(png);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: devbench-icon-render SVG OUT_FOLDER|FILE.ico SIZE...\n");
    return 2;
  }
  // Rendering needs no screen; the offscreen platform lets the build run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const QGuiApplication app(argc, argv);
  QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
  if (!renderer.isValid()) {
    std::fprintf(stderr, "devbench-icon-render: %s is no readable SVG\n", argv[1]);
    return 1;
  }
  const QString out = QString::fromLocal8Bit(argv[2]);
  QList<QImage> images;
  for (int i = 3; i < argc; ++i) {
    bool number = false;
    const int size = QString::fromLocal8Bit(argv[i]).toInt(&number);
    if (!number || size <= 0 || size > 256) {
      std::fprintf(stderr, "devbench-icon-render: %s is no size\n", argv[i]);
      return 2;
    }
    images.append(Render(renderer, size));
  }
  if (out.endsWith(QLatin1String(".ico"))) {
    QFile file(out);
    const QByteArray icon = IconFile(images);
    if (!file.open(QIODevice::WriteOnly) || file.write(icon) != icon.size() || !file.flush()) {
      std::fprintf(stderr, "devbench-icon-render: could not write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  for (const QImage& image : images) {
    const QString file = QStringLiteral("%1/%2x%2.png").arg(out).arg(image.width());
    if (!image.save(file, "PNG")) {
      std::fprintf(stderr, "devbench-icon-render: could not write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
