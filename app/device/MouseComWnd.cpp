// SPDX-License-Identifier: GPL-3.0-or-later
#include "MouseComWnd.h"

#include "DeviceEvents.h"
#include "DeviceReport.h"
#include "MouseDevLink.h"
#include "settings/GlobalSettings.h"

#include <QMetaObject>

#include <atomic>

namespace MOUSEFUCTION {
namespace {

// The window that hands the reader thread's events to the GUI thread. Set while a link exists.
std::atomic<CMouseComWnd*> g_comWnd{nullptr};

// On the reader thread: queue, never wait. A blocking hand-over would deadlock against a close
// on the GUI thread that joins this very reader.
void PostDeviceEvent(int code) {
  if (CMouseComWnd* window = g_comWnd.load()) {
    QMetaObject::invokeMethod(
        window, [code] {
          if (g_hMainWnd) g_hMainWnd->OnDeviceEvent(code);
        },
        Qt::QueuedConnection);
  }
}

void PostStatusChanged() { emit CDeviceStatusNotifier::Instance().Changed(); }

}  // namespace

CDeviceStatusNotifier& CDeviceStatusNotifier::Instance() {
  static CDeviceStatusNotifier notifier;
  return notifier;
}

CMouseComWnd::CMouseComWnd(const CGlobalSettings& settings, QObject* owner) : QObject(owner) {
  setObjectName(QStringLiteral("Veltrio_ComWnd_msg_windows"));
  g_comWnd.store(this);
  CDeviceStatusNotifier::Instance();  // made here, on the GUI thread, before the reader runs
  SetDeviceReportTarget(PostDeviceEvent, &settings.m_nDevStyeID, PostStatusChanged);

  m_link = std::make_unique<CMouseDevLink>(OnDeviceReport);
  if (CMyDllMouseDevice* device = m_link->Device()) device->RegisterDeviceNotify(this);
  const bool present = m_link->Connect(this);
  g_bDevicePresent = present;
  if (present) PostDeviceFound();
}

CMouseComWnd::~CMouseComWnd() {
  m_link.reset();  // joins the reader: no report callback or heartbeat runs after this
  SetDeviceReportTarget(nullptr, nullptr, nullptr);
  g_comWnd.store(nullptr);
  g_bDevicePresent = false;
}

void CMouseComWnd::OnDeviceChange(std::uintptr_t wParam, std::intptr_t lParam) {
  if (wParam == 0) m_deviceLost = true;
  // devbridge must not be re-entered from its own threads, nor from inside a write; the queued
  // call is dropped if this window is gone by then.
  QMetaObject::invokeMethod(
      this, [this, wParam, lParam] { HandleDeviceChange(wParam, lParam); }, Qt::QueuedConnection);
}

void CMouseComWnd::HandleDeviceChange(std::uintptr_t wParam, std::intptr_t lParam) {
  const bool wasOpen = m_link->IsOpen();
  if (CMyDllMouseDevice* device = m_link->Device()) device->OnDeviceChange(wParam, lParam);
  // Taken after devbridge's own handling, which joins a reader that is telling of a loss.
  const bool lost = m_deviceLost.exchange(false);
  if (wParam == devbridge::kDeviceArrival) m_link->Connect(this);
  // Any notification after which devbridge has closed or opened its device changes presence,
  // whatever it was called for.
  const bool opened = m_link->IsOpen();
  if (wParam != devbridge::kDeviceArrival && wParam != devbridge::kDeviceRemoveComplete && !lost &&
      wasOpen == opened)
    return;
  // A device that came back between two notifications was absent all the same: devbridge
  // reopened it, and the chooser must come up as after any replug. A removal may find the
  // device back and reopened too.
  const bool wasPresent = g_bDevicePresent.load() && !lost;
  g_bDevicePresent = opened;
  if (g_hMainWnd) g_hMainWnd->RefreshDeviceLabel();
  if (!wasPresent && g_bDevicePresent) PostDeviceFound();
}

void CMouseComWnd::PostDeviceFound() {
  QMetaObject::invokeMethod(
      this, [] {
        if (g_hMainWnd) g_hMainWnd->OnDeviceFound();
      },
      Qt::QueuedConnection);
}

}  // namespace MOUSEFUCTION
