// Build-time tool: renders one of our SVG drawings into a PNG (or a
// Windows icon with sizes 16, 32 and 48 when the output ends in ".ico").
// Usage: batchline-svg2png IN.svg OUT.png WIDTH HEIGHT
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

namespace {

QImage render(QSvgRenderer& svg, int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  svg.render(&painter);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  // Text in a drawing needs fonts, so a GUI application, but never a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s IN.svg OUT.png WIDTH HEIGHT\n", argv[0]);
    return 2;
  }
  QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
  if (!svg.isValid()) {
    std::fprintf(stderr, "%s: not a drawing we can render\n", argv[1]);
    return 1;
  }
  const QString out = QString::fromLocal8Bit(argv[2]);
  const int width = QString(argv[3]).toInt();
  const int height = QString(argv[4]).toInt();
  QImage image = render(svg, width, height);
  if (out.endsWith(".ico")) image = render(svg, 48, 48);
  QImageWriter writer(out, out.endsWith(".ico") ? "ico" : "png");
  if (!writer.write(image)) {
    std::fprintf(stderr, "%s: %s\n", argv[2], qPrintable(writer.errorString()));
    return 1;
  }
  return 0;
}
