// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device link's window: opens the remote through devbridge (whose reader thread writes the
// heartbeat every 200 ms while it is open), follows arrival and removal, and keeps
// g_bDevicePresent. Tells the main window (g_hMainWnd) when a device is newly opened and when
// presence may have changed, and hands it the key and link events of the status reports.
// Thread: lives on the GUI thread. devbridge calls its notification sink and the report
// callback on threads of its own; both only queue work to the GUI thread.

#include <QObject>

#include <atomic>
#include <memory>

#include "devbridge/MyDllMouseDevice.h"

class CGlobalSettings;
class CMouseDevLink;

namespace MOUSEFUCTION {

// Tells the GUI thread that the remote's link flag or model id changed (DeviceStatus), so that
// what waits for a reported model need not poll. One per process, made on the GUI thread by
// the first CMouseComWnd (or the first caller of Instance); Changed is emitted on the devbridge
// reader thread and reaches receivers on the GUI thread queued.
class CDeviceStatusNotifier final : public QObject {
  Q_OBJECT

 public:
  static CDeviceStatusNotifier& Instance();

 signals:
  void Changed();
};

class CMouseComWnd final : public QObject, public devbridge::DeviceChangeSink {
  Q_OBJECT

 public:
  // Decodes the remote's reports with `settings`' device style, read as each report arrives;
  // `settings` must outlive the window.
  CMouseComWnd(const CGlobalSettings& settings, QObject* owner);
  ~CMouseComWnd() override;  // closes the device (joins its reader)

  CMouseDevLink& Link() const { return *m_link; }

  // devbridge::DeviceChangeSink, on a devbridge thread: an arrival, a removal, or (wParam 0) a
  // read or heartbeat that found the device gone. Queues HandleDeviceChange.
  void OnDeviceChange(std::uintptr_t wParam, std::intptr_t lParam) override;

  // What one notification does, on the GUI thread: devbridge reopens or closes its device, and
  // presence is updated after an arrival, a removal or a lost device; a device that is open
  // now and was absent (or lost) before is newly found. The outcome is the same whatever the
  // order and number of the notifications of one replug. Public so that a test can play them
  // in an order of its choosing.
  void HandleDeviceChange(std::uintptr_t wParam, std::intptr_t lParam);

 private:
  void PostDeviceFound();

  std::unique_ptr<CMouseDevLink> m_link;
  // Set by devbridge's threads when a read or write found the device gone: it was absent since,
  // however quickly it came back.
  std::atomic<bool> m_deviceLost{false};
};

}  // namespace MOUSEFUCTION
