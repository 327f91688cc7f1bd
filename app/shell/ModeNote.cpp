// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ModeNote.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <iterator>

#include "vtui/UiFont.h"

namespace {

// kPadding is added once on each side of the text's width and once to its height. For text 200 px
// wide and 30 px high, the note is 236 by 48 px.
constexpr int kPadding = 18;
constexpr int kBottomGap = 96;  // above where task bars and docks sit

}  // namespace

// std::size keeps the bound in step with the table. Any other index, negative ones included, gives
// an empty QString.
QString ModeDisplayName(int mode) {
  static const char* const kNames[] = {"Mode 1 · General", "Mode 2 · Internet", "Mode 3 · Media player",
                                       "Mode 4 · Presentation"};
  return mode >= 0 && mode < int(std::size(kNames)) ? QString::fromUtf8(kNames[mode]) : QString();
}

CModeNote::CModeNote()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput) {
  setObjectName(QStringLiteral("modeNote"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  // ShowNote measures the text with this font, so the size of the note follows it.
  setFont(vtui::UiFont(22, true));
  // Each ShowNote restarts this single-shot timer, so a note shown again stays up for a full
  // kShownMs from the last call. Its timeout only hides the widget.
  m_hideTimer.setSingleShot(true);
  m_hideTimer.setInterval(kShownMs);
  connect(&m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
}

void CModeNote::ShowNote(const QString& text) {
  m_text = text;
  const QFontMetrics metrics(font());
  const QSize size(metrics.horizontalAdvance(text) + 2 * kPadding, metrics.height() + kPadding);
  // The screen under the cursor is used first, then the primary screen. If there is no screen at
  // all, a fixed rectangle is used.
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  // The note is centred across the screen, and its bottom edge sits kBottomGap above the screen's
  // bottom. For a 1920x1080 screen and a 236x48 note: x = 959 - 118 = 841 and y = 1079 - 96 - 48 =
  // 935.
  setGeometry(QRect(QPoint(area.center().x() - size.width() / 2, area.bottom() - kBottomGap - size.height()), size));
  show();
  raise();
  // A note that is already visible is not repainted by show(), so update() draws the new text.
  update();
  m_hideTimer.start();
}

void CModeNote::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x1c, 0x5f, 0xb8, 0xe6));  // the blue of the window's checked page
  // The background is translucent, so the corners outside the rounded rectangle stay see-through.
  painter.drawRoundedRect(rect(), 10, 10);
  painter.setPen(Qt::white);
  painter.drawText(rect(), Qt::AlignCenter, m_text);
}
