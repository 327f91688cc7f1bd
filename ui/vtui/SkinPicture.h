// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One picture of the resources, by image name: what the skin table, the icons and the dialogs
// draw. Two backends, chosen by the build: SVG files under ":/images/<name>.svg", drawn at any
// size (SkinPicture_svg.cpp, where Qt Svg is at hand), or PNG files under ":/images/<name>.png"
// and "<name>@2x.png", rendered from the same SVG files at build time at their own size and at
// twice that (SkinPicture_png.cpp, the Windows build, whose Qt has no Svg module). The names are
// the same either way; only the suffix of the path differs.
//
// Thread: the GUI thread. Failure: a picture that does not load is not valid, has no size and
// draws nothing.

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>

class QPainter;

namespace vtui {

class SkinPicture {
 public:
  explicit SkinPicture(const QString& image);
  ~SkinPicture();
  SkinPicture(const SkinPicture&) = delete;
  SkinPicture& operator=(const SkinPicture&) = delete;

  // The resource path of an image name, as icons and files take it.
  static QString Path(const QString& image);

  bool isValid() const;
  // The picture's size in its own units: the SVG's view box, the 1x PNG's pixels.
  QSizeF size() const;
  // Draws the part `source` of the picture (in its own units) into `target`, smoothly scaled.
  void render(QPainter& painter, const QRectF& target, const QRectF& source) const;

 private:
  struct Data;
  std::unique_ptr<Data> m_data;
};

}  // namespace vtui
