// devbench-icon-render: draws an SVG into square PNGs of the given sizes, so the installed icon
// theme gets crisp pictures for the sizes menus and panels ask for without a converter of its own.
//   devbench-icon-render SVG OUT_FOLDER SIZE...   writes OUT_FOLDER/SIZExSIZE.png per size
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: devbench-icon-render SVG OUT_FOLDER SIZE...\n");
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
  for (int i = 3; i < argc; ++i) {
    bool number = false;
    const int size = QString::fromLocal8Bit(argv[i]).toInt(&number);
    if (!number || size <= 0) {
      std::fprintf(stderr, "devbench-icon-render: %s is no size\n", argv[i]);
      return 2;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    const QString file =
        QStringLiteral("%1/%2x%2.png").arg(QString::fromLocal8Bit(argv[2])).arg(size);
    if (!image.save(file, "PNG")) {
      std::fprintf(stderr, "devbench-icon-render: could not write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
