// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device chooser: shown whenever the device link opens a remote, with the three models'
// pictures. A click on a picture chooses that model; once the remote itself reports a model
// (1, 2 or 3, with its link flag set) the dialog takes it and closes by itself a second later.
// It is shown without taking the keyboard focus and without blocking the other windows, so
// that plugging the receiver in never interrupts what the user is doing.
//
// DoModal returns kDialogOk (1) when a model was chosen or reported, kDialogCancel (2) when the
// dialog was closed otherwise (the device style then stays as it was).
// Thread: the GUI thread. It reads DeviceStatus, which the devbridge reader thread writes, when
// it shows and whenever the reader reports a changed link flag or model id
// (CDeviceStatusNotifier): it never polls.
// Ownership: refers to the settings it is given, which must outlive it.

#include <QTimer>

#include "vtui/SHostDialog.h"

class CGlobalSettings;

namespace MOUSEFUCTION {

class CDefaultDeviceChooserDialog : public vtui::SHostDialog {
  Q_OBJECT

 public:
  static constexpr int kCloseDelayMs = 1000;

  explicit CDefaultDeviceChooserDialog(CGlobalSettings& settings, QWidget* parent = nullptr);

  // Takes the model the remote reports, if it reports one (present, linked, model 1 to 3), and
  // schedules the close.
  void TakeReportedModel();
  // True once a reported model has been taken and the dialog is about to close.
  bool ModelReported() const { return m_closing.isActive(); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Choose(int style);

  CGlobalSettings& m_settings;
  QTimer m_closing;
};

}  // namespace MOUSEFUCTION
