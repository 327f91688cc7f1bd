// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures as PNG files rendered at build time: "<name>.png" at the picture's own size and
// "<name>@2x.png" at twice that. A drawing that enlarges takes the 2x file, so that a picture on
// a screen of device pixel ratio 2 (or a stretched skin) stays sharp; the 2x file is read only
// then, so that a start at ratio 1 decodes each picture once.
#include "vtui/SkinPicture.h"

#include <QImage>
#include <QPainter>

namespace vtui {

struct SkinPicture::Data {
  QString image;
  QImage single;  // 1x: one pixel per unit
  QImage twice;   // 2x, read the first time a drawing enlarges; may be missing, then 1x serves
  bool twiceRead = false;
};

SkinPicture::SkinPicture(const QString& image) : m_data(std::make_unique<Data>()) {
  m_data->image = image;
  m_data->single.load(Path(image));
}

SkinPicture::~SkinPicture() = default;

QString SkinPicture::Path(const QString& image) { return QStringLiteral(":/images/%1.png").arg(image); }

bool SkinPicture::isValid() const { return !m_data->single.isNull(); }

QSizeF SkinPicture::size() const { return QSizeF(m_data->single.size()); }

void SkinPicture::render(QPainter& painter, const QRectF& target, const QRectF& source) const {
  if (!isValid() || source.isEmpty()) return;
  const QTransform& device = painter.deviceTransform();
  const qreal enlargement = std::max(target.width() * std::abs(device.m11()) / source.width(),
                                     target.height() * std::abs(device.m22()) / source.height());
  if (enlargement > 1.0 && !m_data->twiceRead) {
    m_data->twice.load(QStringLiteral(":/images/%1@2x.png").arg(m_data->image));
    m_data->twiceRead = true;
  }
  const bool useTwice = enlargement > 1.0 && !m_data->twice.isNull();
  const QImage& picture = useTwice ? m_data->twice : m_data->single;
  const qreal scale = useTwice ? 2.0 : 1.0;
  const QRectF pixels(source.x() * scale, source.y() * scale, source.width() * scale, source.height() * scale);
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, picture, pixels);
  painter.restore();
}

}  // namespace vtui
