// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/hotplug.h"

#include "platform/log.h"
#include "platform/utf.h"
#include "relay_windows.h"
#include "win32_windows.h"

#include <dbt.h>

#include <thread>
// MinGW's HID header declares no C linkage of its own.
extern "C" {
#include <hidsdi.h>
}

namespace platform {
namespace {

constexpr const char* kCategory = category::kHid;

// Device-interface notifications of the HID class on a message-only window of the monitor's own
// thread; each arrival or removal of an interface is one callback.
class WindowsHotplugMonitor final : public HotplugMonitor {
 public:
  explicit WindowsHotplugMonitor(HotplugCallback callback) : m_callback(std::move(callback)) {}
  // Stop is called here so that the thread's lambdas, which reach m_callback and m_registration
  // through this, have finished before those members are destroyed.
  ~WindowsHotplugMonitor() override { m_thread.Stop(); }

  bool Start() {
    // Three lambdas are passed. The first handles each window message and returns whether it did.
    // The second registers the new window for HID interface notifications and returns whether that
    // worked. The third removes that registration.
    return m_thread.Start(
        kCategory,
        [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
          if (message != WM_DEVICECHANGE) return false;
          // Only arrivals and completed removals count. Every other WM_DEVICECHANGE code returns
          // false and reports nothing.
          if (wParam != DBT_DEVICEARRIVAL && wParam != DBT_DEVICEREMOVECOMPLETE) return false;
          const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
          // lParam can be null for some WM_DEVICECHANGE codes. The device type is checked before
          // the cast because other broadcast types have different layouts.
          if (!header || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE) return false;
          const auto* item = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header);
          // dbcc_name is the wide interface path. It is converted to UTF-8, which is the same form
          // the relay monitor passes to the callback.
          m_callback(wParam == DBT_DEVICEARRIVAL ? HotplugEvent::Arrival : HotplugEvent::Removal,
                     ToUtf8(item->dbcc_name));
          return true;
        },
        [this](HWND window) {
          DEV_BROADCAST_DEVICEINTERFACE_W filter{};
          filter.dbcc_size = sizeof filter;
          filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
          // A filter holding only the HID class GUID limits notifications to HID device
          // interfaces.
          HidD_GetHidGuid(&filter.dbcc_classguid);
          m_registration = RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
          if (!m_registration) LogWarning(kCategory, win32::Failure("register for HID device notifications"));
          return m_registration != nullptr;
        },
        [this](HWND) {
          if (m_registration) UnregisterDeviceNotification(m_registration);
          // The handle is cleared so that a second teardown does not unregister it again.
          m_registration = nullptr;
        });
  }

 private:
  HotplugCallback m_callback;
  HDEVNOTIFY m_registration = nullptr;
  win32::MessageWindowThread m_thread;
};

// The arrivals and removals the device relay of the tests reports, on a thread of the monitor's
// own.
class RelayHotplugMonitor final : public HotplugMonitor {
 public:
  RelayHotplugMonitor(std::unique_ptr<relay::Connection> connection, HotplugCallback callback)
      : m_connection(std::move(connection)), m_callback(std::move(callback)), m_thread([this] { Run(); }) {}
  ~RelayHotplugMonitor() override {
    m_connection->Cancel();
    m_thread.join();
  }

 private:
  void Run() {
    std::vector<std::uint8_t> frame;
    while (m_connection->Receive(&frame, -1) == relay::Connection::Result::Frame) {
      if (frame[0] != relay::kRelayArrival && frame[0] != relay::kRelayRemoval) continue;
      m_callback(frame[0] == relay::kRelayArrival ? HotplugEvent::Arrival : HotplugEvent::Removal,
                 std::string(frame.begin() + 1, frame.end()));
    }
  }

  std::unique_ptr<relay::Connection> m_connection;
  HotplugCallback m_callback;
  std::thread m_thread;
};

}  // namespace

std::unique_ptr<HotplugMonitor> HotplugMonitor::Start(HotplugCallback callback) {
  if (relay::Port()) {
    auto connection = relay::Connection::Open(relay::FrameWriter(relay::kRelayWatch).Frame(), kCategory);
    if (!connection) return nullptr;
    return std::make_unique<RelayHotplugMonitor>(std::move(connection), std::move(callback));
  }
  auto monitor = std::make_unique<WindowsHotplugMonitor>(std::move(callback));
  if (!monitor->Start()) return nullptr;
  return monitor;
}

}  // namespace platform
