// Draws the tree icons of the device search into PNG files at build time:
// a controller chip, a hub with ports and a USB storage device. Simple
// shapes only, so no fonts or display are needed.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// The drawing coordinates below are literals for a 32-pixel canvas and do not scale with this
// constant, so changing it alone would crop the shapes or leave them in a corner.
constexpr int kSize = 32;

QImage blank() {
  QImage image(kSize, kSize, QImage::Format_ARGB32);
  // A new QImage of a given size starts with uninitialised pixels, so without this fill the
  // background would be garbage.
  image.fill(Qt::transparent);
  return image;
}

QImage controller() {
  QImage image = blank();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x44, 0x44, 0x44), 2));
  for (int i = 0; i < 4; ++i) {
    // Pins sit at 9, 14, 19 and 24, within the body's 7 to 25 span, and their inner ends touch its
    // edges.
    const int at = 9 + i * 5;
    p.drawLine(at, 2, at, 7);
    p.drawLine(at, 25, at, 30);
    p.drawLine(2, at, 7, at);
    p.drawLine(25, at, 30, at);
  }
  p.setBrush(QColor(0x2e, 0x5c, 0x8a));
  p.drawRoundedRect(QRectF(7, 7, 18, 18), 2, 2);
  p.setBrush(QColor(0xdd, 0xe8, 0xf2));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(12, 12), 2, 2);
  return image;
}

QImage hub() {
  QImage image = blank();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1.5));
  p.setBrush(QColor(0x9a, 0xb8, 0x5a));
  p.drawRoundedRect(QRectF(2, 9, 28, 14), 3, 3);
  p.setBrush(QColor(0x22, 0x22, 0x22));
  // Ports start at x = 6, 14 and 22; the last ends at 27, inside the hub body's right edge at 30.
  for (int i = 0; i < 3; ++i) p.drawRect(QRectF(6 + i * 8, 14, 5, 4));
  return image;
}

QImage usbDevice() {
  QImage image = blank();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1.5));
  p.setBrush(QColor(0xc8, 0xc8, 0xc8));
  p.drawRect(QRectF(11, 2, 10, 8));  // plug
  p.setBrush(QColor(0xd9, 0x7a, 0x2b));
  p.drawRoundedRect(QRectF(7, 10, 18, 20), 3, 3);  // body
  p.setPen(QPen(Qt::white, 2));
  QPainterPath trident;
  trident.moveTo(16, 26);
  trident.lineTo(16, 14);
  // Each moveTo starts a separate stroke, so the branches leave the stem at different heights, 22
  // and 20.
  trident.moveTo(16, 22);
  trident.lineTo(11, 18);
  trident.moveTo(16, 20);
  trident.lineTo(21, 16);
  p.setBrush(Qt::NoBrush);
  p.drawPath(trident);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: paint_icons OUTPUT_FOLDER\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  const struct {
    const char* name;
    QImage image;
  } icons[] = {{"controller.png", controller()}, {"hub.png", hub()}, {"usb.png", usbDevice()}};
  for (const auto& icon : icons) {
    // The first failure ends the run with a non-zero code; icons saved before it stay on disk.
    if (!icon.image.save(dir + "/" + icon.name, "PNG")) {
      std::fprintf(stderr, "paint_icons: cannot write %s/%s\n", argv[1], icon.name);
      return 1;
    }
  }
  return 0;
}
