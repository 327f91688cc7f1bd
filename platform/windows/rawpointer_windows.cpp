// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/rawpointer.h"

#include "platform/log.h"
#include "relay_windows.h"
#include "win32_windows.h"

#include <mutex>

namespace platform {
namespace {

constexpr const char* kCategory = category::kPointer;

// Raw input of every mouse on a message-only window of the monitor's own, of the class the
// overlays' input window is known by ("VTHIDEventhandler").
class WindowsRawPointerMonitor final : public RawPointerMonitor {
 public:
  explicit WindowsRawPointerMonitor(RawPointerCallback callback) : m_callback(std::move(callback)) {}
  ~WindowsRawPointerMonitor() override {
    m_relayed.reset();
    m_thread.Stop();
  }

  bool Start() {
    // With the device relay of the tests, the remote's mouse comes from the relay, beside the
    // system's own mice.
    if (relay::Port()) {
      m_relayed = relay::MouseRelayThread::Start(
          [this](const relay::RelayedMouse& report) {
            RawPointerEvent event;
            event.device = report.device;
            event.dx = report.dx;
            event.dy = report.dy;
            event.buttonFlags = report.buttonFlags;
            Deliver(event);
          },
          kCategory);
      if (!m_relayed) return false;
    }
    return win32::StartRawMouseThread(m_thread, kCategory, [this](const RAWMOUSE& mouse, const std::string& device) {
      RawPointerEvent event;
      event.device = device;
      if (!(mouse.usFlags & MOUSE_MOVE_ABSOLUTE)) {
        event.dx = mouse.lLastX;
        event.dy = mouse.lLastY;
      }
      event.buttonFlags = mouse.usButtonFlags;
      event.buttonData = mouse.usButtonData;
      event.rawButtons = mouse.ulRawButtons;
      Deliver(event);
    }, win32::kOverlayInputWindowClass);
  }

 private:
  void Deliver(const RawPointerEvent& event) {
    std::lock_guard oneAtATime(m_deliver);  // the system's thread and the relay's
    m_callback(event);
  }

  RawPointerCallback m_callback;
  std::mutex m_deliver;
  win32::MessageWindowThread m_thread;
  std::unique_ptr<relay::MouseRelayThread> m_relayed;
};

}  // namespace

std::unique_ptr<RawPointerMonitor> RawPointerMonitor::Start(RawPointerCallback callback) {
  auto monitor = std::make_unique<WindowsRawPointerMonitor>(std::move(callback));
  if (!monitor->Start()) return nullptr;
  return monitor;
}

}  // namespace platform
