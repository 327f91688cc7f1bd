// SPDX-License-Identifier: GPL-3.0-or-later
#include "vtui/SkinTable.h"

#include <QFile>
#include "vtui/SkinPicture.h"
#include "vtui/UiLog.h"
#include <QPainter>
#include <QSet>
#include <QXmlStreamReader>
#include <QtWidgets/QStyle>
#include <QtWidgets/qdrawutil.h>
#include <algorithm>
#include <cmath>
#include <memory>

// Declares the category that the header's failure note names; with QtWarningMsg, warnings are the
// lowest level it shows unless logging rules change that.
Q_LOGGING_CATEGORY(lcUi, "veltrio.ui", QtWarningMsg)

namespace vtui {
namespace {

// One number gives all four sides and four give left, top, right, bottom; any other count,
// including an absent attribute, gives null margins, which Draw reads as no nine pieces. Text that
// is not a number becomes 0.
QMargins ParseMargins(const QString& text) {
  const QStringList parts = text.split(',', Qt::SkipEmptyParts);
  if (parts.size() == 1) {
    int m = parts[0].trimmed().toInt();
    return {m, m, m, m};
  }
  if (parts.size() != 4) return {};
  return {parts[0].trimmed().toInt(), parts[1].trimmed().toInt(), parts[2].trimmed().toInt(),
          parts[3].trimmed().toInt()};
}

// An absent attribute gives an empty map, so FrameFor falls back to its default rule; entries that
// are not numbers become frame 0.
std::vector<int> ParseStateMap(const QString& text) {
  std::vector<int> map;
  for (const QString& part : text.split(',', Qt::SkipEmptyParts)) map.push_back(part.trimmed().toInt());
  return map;
}

// One picture per image, kept for the life of the process: the skins of one window share them.
const SkinPicture* Picture(const QString& image) {
  // Pictures that fail to load stay in the hash too, so each bad image is warned about once and
  // then only answers null.
  static QHash<QString, std::shared_ptr<SkinPicture>> pictures;
  auto it = pictures.find(image);
  if (it == pictures.end()) {
    auto picture = std::make_shared<SkinPicture>(image);
    if (!picture->isValid()) qCWarning(lcUi) << "image does not load:" << SkinTable::ImagePath(image);
    it = pictures.insert(image, picture);
  }
  return it.value()->isValid() ? it.value().get() : nullptr;
}

// Each distinct message is logged only the first time; the set keeps every message for the life of
// the process.
void WarnOnce(const QString& what) {
  static QSet<QString> told;
  if (!told.contains(what)) {
    told.insert(what);
    qCWarning(lcUi).noquote() << what;
  }
}

}  // namespace

// Example without a map and with 4 states: state 5 (hover while checked) has the checked bit, so
// it becomes pushed, 2. With 2 states, the clamp below turns that 2 into 1.
int SkinInfo::FrameFor(int widgetState) const {
  int frame;
  if (!stateMap.empty()) {
    frame = stateMap[std::clamp<size_t>(widgetState, 0, stateMap.size() - 1)];
  } else if (states >= 8) {
    frame = widgetState;
  } else {
    // Checked widgets without a map of their own look pushed.
    frame = (widgetState & kStateChecked) ? kStatePushed : (widgetState & 3);
  }
  // Keeps any result, including a map entry, within 0..states-1.
  return std::clamp(frame, 0, std::max(states, 1) - 1);
}

SkinTable& SkinTable::Instance() {
  // Loaded once, on the first call; if that load fails, the table stays empty and every Draw
  // returns false.
  static SkinTable table = [] {
    SkinTable t;
    t.Load(QStringLiteral(":/values/skin.xml"));
    return t;
  }();
  return table;
}

bool SkinTable::Load(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    qCWarning(lcUi) << "skin table does not open:" << path;
    return false;
  }
  // Skins are collected apart from m_skins, so a failure below leaves the current table and cache
  // untouched.
  QHash<QString, SkinInfo> skins;
  QXmlStreamReader xml(&file);
  if (!xml.readNextStartElement() || xml.name() != u"skin") {
    qCWarning(lcUi) << "not a skin table:" << path;
    return false;
  }
  while (xml.readNextStartElement()) {
    const QXmlStreamAttributes a = xml.attributes();
    SkinInfo info;
    info.name = a.value("name").toString();
    const QStringView kind = xml.name();
    if (kind == u"imglist") info.kind = SkinKind::ImageList;
    else if (kind == u"imgframe") info.kind = SkinKind::ImageFrame;
    else if (kind == u"colorrect") info.kind = SkinKind::ColorRect;
    else if (kind == u"apng") info.kind = SkinKind::AnimatedImage;
    else {
      qCWarning(lcUi) << "unknown skin kind" << kind << "in" << path;
      // Skipping is needed so that the next readNextStartElement reaches the next sibling instead
      // of descending into this element's children.
      xml.skipCurrentElement();
      continue;
    }
    info.image = a.value("src").toString();
    // Zero, negative or non-numeric counts become 1, so the divisions by states in FrameSize and
    // Frame never divide by zero.
    info.states = std::max(1, a.hasAttribute("states") ? a.value("states").toInt() : 1);
    info.stateMap = ParseStateMap(a.value("statemap").toString());
    info.margin = ParseMargins(a.value("margin").toString());
    info.keepAspect = a.value("fit") == u"contain";
    info.radius = a.value("radius").toInt();
    const char* colorNames[] = {"normal", "hover", "pushed", "disabled"};
    for (int i = 0; i < 4; ++i) {
      QString c = a.value(colorNames[i]).toString();
      // A missing colour takes the normal one; a missing normal colour stays an invalid QColor.
      info.colors[i] = c.isEmpty() ? info.colors[0] : QColor(c);
    }
    // Nameless entries are dropped; a repeated name replaces the earlier entry.
    if (!info.name.isEmpty()) skins.insert(info.name, info);
    xml.skipCurrentElement();
  }
  // An error anywhere discards every skin read so far.
  if (xml.hasError()) {
    qCWarning(lcUi) << "skin table does not parse:" << path << xml.errorString();
    return false;
  }
  m_skins = std::move(skins);
  m_cache.clear();
  return true;
}

const SkinInfo* SkinTable::Find(QStringView name) const {
  auto it = m_skins.constFind(name.toString());
  return it == m_skins.constEnd() ? nullptr : &it.value();
}

QStringList SkinTable::Names() const { return m_skins.keys(); }

QString SkinTable::ImagePath(const QString& image) { return SkinPicture::Path(image); }

bool SkinTable::ImageExists(const QString& image) { return QFile::exists(ImagePath(image)); }

QSize SkinTable::FrameSize(QStringView skin) const {
  const SkinInfo* info = Find(skin);
  if (!info || info->image.isEmpty()) return {};
  const SkinPicture* picture = Picture(info->image);
  if (!picture) return {};
  QSizeF size = picture->size();
  // Example: a 400x100 strip with 4 states gives 100x100.
  return QSize(qRound(size.width() / info->states), qRound(size.height()));
}

QPixmap SkinTable::Frame(const SkinInfo& info, int frame, QSize size, qreal dpr) const {
  // Keyed by image rather than skin name, so skins sharing an image, frame and size share one
  // pixmap.
  const QString key = QStringLiteral("%1/%2/%3x%4@%5").arg(info.image).arg(frame).arg(size.width()).arg(size.height()).arg(dpr);
  auto cached = m_cache.constFind(key);
  if (cached != m_cache.constEnd()) return cached.value();

  QPixmap pixmap;
  if (const SkinPicture* picture = Picture(info.image)) {
    const QSizeF whole = picture->size();
    const qreal frameWidth = whole.width() / info.states;
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      // Frame 2 of a 400-wide, 4-state strip takes x 200 to 300 in the picture's units.
      picture->render(p, QRectF(QPointF(0, 0), QSizeF(size) * dpr),
                      QRectF(frame * frameWidth, 0, frameWidth, whole.height()));
    }
    pixmap = QPixmap::fromImage(std::move(image));
  }
  // A null pixmap is cached as well, so an image that does not load is not tried again for this
  // key.
  m_cache.insert(key, pixmap);
  return pixmap;
}

bool SkinTable::Draw(QPainter& painter, const QRect& target, QStringView skin, int widgetState) const {
  if (skin.isEmpty() || target.isEmpty()) return false;
  const SkinInfo* info = Find(skin);
  if (!info) {
    WarnOnce(QStringLiteral("unknown skin: %1").arg(skin));
    return false;
  }
  const int frame = info->FrameFor(widgetState);
  if (info->kind == SkinKind::ColorRect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Only the low two bits choose the colour; the checked bit is ignored.
    painter.setBrush(info->colors[std::clamp(widgetState & 3, 0, 3)]);
    painter.drawRoundedRect(target, info->radius, info->radius);
    painter.restore();
    return true;
  }
  const qreal dpr = std::max<qreal>(1.0, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
  if (!info->margin.isNull()) {
    // Nine pieces: the frame rendered at its own size, whole pixels per unit, corners kept.
    const QSize natural = FrameSize(skin);
    // Example: dpr 1.5 gives scale 2; a 100x30 frame with margin 8 is rendered at 200x60, and the
    // source margins become 16, so corners keep their image-unit size on screen.
    const int scale = static_cast<int>(std::ceil(dpr));
    // The scale is already built into the size, so the frame is rendered at ratio 1.
    QPixmap piece = Frame(*info, frame, natural * scale, 1.0);
    if (piece.isNull()) return false;
    const QMargins& m = info->margin;
    qDrawBorderPixmap(&painter, target, m, piece, piece.rect(), m * scale, QTileRules(Qt::StretchTile));
    return true;
  }
  QRect box = target;
  if (info->keepAspect) {
    QSize natural = FrameSize(skin);
    if (!natural.isEmpty()) {
      natural.scale(target.size(), Qt::KeepAspectRatio);
      box = QRect(QPoint(0, 0), natural);
      box.moveCenter(target.center());
    }
  }
  QPixmap pixmap = Frame(*info, frame, box.size(), dpr);
  if (pixmap.isNull()) return false;
  // The pixmap holds box size times dpr pixels; setting the ratio makes it cover exactly box in
  // logical units.
  pixmap.setDevicePixelRatio(dpr);
  painter.drawPixmap(box.topLeft(), pixmap);
  return true;
}

}  // namespace vtui
