// SPDX-License-Identifier: GPL-3.0-or-later
// render-icon <svg> <size> <png> [<size> <png>]...: renders an SVG into PNG files, one per size:
// N gives N x N pixels (the icon sizes desktops look for), WIDTHxHEIGHT an image of that shape,
// @N the SVG's own size times N (the 1x and 2x pictures of a build without Qt Svg). Exit status
// 1 when the SVG cannot be read, a size is not a size or a PNG cannot be written; 2 on a wrong
// command line.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>

#include <cmath>
#include <cstdio>

namespace {

// The pixel size a size argument asks for; empty when it is not a size.
QSize PixelSize(const QString& text, const QSvgRenderer& svg) {
  if (text.startsWith(QLatin1Char('@'))) {
    bool ok = false;
    const double scale = text.mid(1).toDouble(&ok);
    if (!ok || scale <= 0) return {};
    const QSizeF own = svg.viewBoxF().size() * scale;
    return QSize(static_cast<int>(std::ceil(own.width() - 1e-6)), static_cast<int>(std::ceil(own.height() - 1e-6)));
  }
  const QStringList size = text.split(QLatin1Char('x'));
  const int width = size.value(0).toInt();
  const int height = size.size() == 2 ? size.value(1).toInt() : size.size() == 1 ? width : 0;
  if (width <= 0 || height <= 0) return {};
  return {width, height};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: render-icon SVG SIZE|WIDTHxHEIGHT|@SCALE PNG [SIZE PNG]...\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
  if (!svg.isValid()) return 1;
  for (int i = 2; i < argc; i += 2) {
    const QSize size = PixelSize(QString::fromLatin1(argv[i]), svg);
    if (size.isEmpty()) return 1;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[i + 1]))) return 1;
  }
  return 0;
}
