// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures as SVG files, drawn at the size asked for.
#include "vtui/SkinPicture.h"

#include <QPainter>
#include <QSvgRenderer>

namespace vtui {

struct SkinPicture::Data {
  QSvgRenderer renderer;
};

SkinPicture::SkinPicture(const QString& image) : m_data(std::make_unique<Data>()) {
  m_data->renderer.load(Path(image));
}

SkinPicture::~SkinPicture() = default;

QString SkinPicture::Path(const QString& image) { return QStringLiteral(":/images/%1.svg").arg(image); }

bool SkinPicture::isValid() const { return m_data->renderer.isValid(); }

QSizeF SkinPicture::size() const { return isValid() ? m_data->renderer.viewBoxF().size() : QSizeF(); }

void SkinPicture::render(QPainter& painter, const QRectF& target, const QRectF& source) const {
  if (!isValid()) return;
  QSvgRenderer& renderer = m_data->renderer;
  const QRectF box = renderer.viewBoxF();
  // The part is a view of its own, so that it never bleeds into its neighbours.
  renderer.setViewBox(source.translated(box.topLeft()));
  renderer.render(&painter, target);
  renderer.setViewBox(box);
}

}  // namespace vtui
