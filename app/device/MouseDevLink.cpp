// SPDX-License-Identifier: GPL-3.0-or-later
#include "MouseDevLink.h"

CMouseDevLink::CMouseDevLink(ReportCallback callback) : m_pDevice(CMyDllMouseDevice::Create()) {
  if (!m_pDevice) return;
  m_pDevice->SetReportCallback(callback);
  // Written by the reader thread, which waits on the device anyway: at rest one thread wakes
  // five times a second and the GUI thread sleeps. A beat that finds the device gone makes
  // devbridge tell the notification window.
  m_pDevice->SetHeartbeat(kHeartbeat, sizeof kHeartbeat, kHeartbeatMs);
}

CMouseDevLink::~CMouseDevLink() {
  if (m_pDevice) m_pDevice->Release();
}

bool CMouseDevLink::Connect(NotifyWindow window) {
  if (!m_pDevice) return false;
  if (!m_pDevice->IsOpen()) {
    wchar_t path[devbridge::kPathCapacity] = {};
    if (m_pDevice->FindByOutputCaps(kVendorId, kProductId, kUsagePage, kUsage, kInputReportLength,
                                    kOutputReportLength, 1, kReportId, path)) {
      m_pDevice->OpenByPath(path, window);
    }
  }
  return m_pDevice->IsOpen();
}
