// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The short note that names the mode when it follows the program in front: the mode's name for
// about a second, near the bottom centre of the screen under the cursor.
//
// It never takes the focus and lets clicks through: a tool tip window (not managed, never
// activated) whose input region is empty, so the program in front keeps its keys and clicks.
// Its one timer runs only while the note is shown.
// Thread: the GUI thread. Ownership: a top-level window owned by whoever creates it.

#include <QTimer>
#include <QWidget>

// A mode's name as the note and the rules show it ("Mode 4 · Presentation"); empty for an
// index outside 0 to 3.
QString ModeDisplayName(int mode);

class CModeNote : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kShownMs = 1200;

  CModeNote();

  // Shows `text` (again, for a full period, when a note is still up).
  void ShowNote(const QString& text);
  QString Text() const { return m_text; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_text;
  QTimer m_hideTimer;
};
