// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/rawmouse.h"

#include "platform/log.h"
#include "platform/windows/hid_path.h"
#include "relay_windows.h"
#include "win32_windows.h"

#include <mutex>
#include <vector>

namespace platform {
namespace {

constexpr const char* kCategory = category::kRawMouse;

// Raw input of every mouse on a message-only window of the monitor's own; each tick carries the
// ids read from its device's interface path.
class WindowsRawMouseMonitor final : public RawMouseMonitor {
 public:
  WindowsRawMouseMonitor(std::uint16_t vendorId, std::uint16_t productId, RawMouseCallback callback)
      : m_vendorId(vendorId), m_productId(productId), m_callback(std::move(callback)) {}
  // The relay thread goes first; its destructor cancels and joins, so no relayed Deliver can still
  // hold m_deliver. Only then is the system thread stopped.
  ~WindowsRawMouseMonitor() override {
    m_relayed.reset();
    m_thread.Stop();
  }

  bool Start() {
    // With the device relay of the tests, the remote's mouse comes from the relay, beside the
    // system's own mice.
    if (relay::Port()) {
      m_relayed = relay::MouseRelayThread::Start([this](const relay::RelayedMouse& report) { Deliver(report); }, kCategory);
      // A failed relay connection fails the whole Start, even though the system's own mice could
      // still be read.
      if (!m_relayed) return false;
    }
    return win32::StartRawMouseThread(m_thread, kCategory,
                                      [this](const RAWMOUSE& mouse, const std::string& device) { Deliver(mouse, device); });
  }

  int OpenDevices() const override {
    UINT count = 0;
    // The first call, with a null buffer, only reports the count. A nonzero result is a failure,
    // and no mice means zero matches.
    if (GetRawInputDeviceList(nullptr, &count, sizeof(RAWINPUTDEVICELIST)) != 0 || count == 0) return 0;
    std::vector<RAWINPUTDEVICELIST> devices(count);
    // The list can change between the two calls. If the buffer is now too small the result is -1,
    // which counts as no devices.
    const UINT listed = GetRawInputDeviceList(devices.data(), &count, sizeof(RAWINPUTDEVICELIST));
    if (listed == static_cast<UINT>(-1)) return 0;
    int wanted = 0;
    for (UINT i = 0; i < listed; ++i) {
      if (devices[i].dwType != RIM_TYPEMOUSE) continue;
      // A name the parser cannot read leaves ok false, so that device is never counted.
      const HidInterfacePath ids = ParseHidInterfacePath(win32::RawInputDeviceName(devices[i].hDevice));
      if (ids.ok && ids.vendorId == m_vendorId && ids.productId == m_productId) ++wanted;
    }
    return wanted;
  }

 private:
  void Deliver(const RAWMOUSE& mouse, const std::string& device) {
    RawMouseTick tick;
    tick.device = device;
    const HidInterfacePath ids = ParseHidInterfacePath(tick.device);
    tick.vendorId = ids.vendorId;
    tick.productId = ids.productId;
    // Absolute reports carry positions, not deltas, so they count as no motion.
    tick.dx = (mouse.usFlags & MOUSE_MOVE_ABSOLUTE) ? 0 : mouse.lLastX;
    tick.dy = (mouse.usFlags & MOUSE_MOVE_ABSOLUTE) ? 0 : mouse.lLastY;
    // Bits 0x0001 through 0x0200 are the press and release flags of five buttons. Wheel flags from
    // 0x0400 up are excluded, so a wheel turn with no motion is dropped below.
    tick.buttons = (mouse.usButtonFlags & 0x03FF) != 0;  // the press and release flags
    if (tick.dx == 0 && tick.dy == 0 && !tick.buttons) return;
    std::lock_guard oneAtATime(m_deliver);  // the system's thread and the relay's
    m_callback(tick);
  }

  void Deliver(const relay::RelayedMouse& report) {
    // Relayed reports carry no usFlags, so they are always treated as relative motion.
    RAWMOUSE mouse{};
    mouse.lLastX = report.dx;
    mouse.lLastY = report.dy;
    mouse.usButtonFlags = report.buttonFlags;
    Deliver(mouse, report.device);
  }

  std::uint16_t m_vendorId;
  std::uint16_t m_productId;
  RawMouseCallback m_callback;
  std::mutex m_deliver;
  win32::MessageWindowThread m_thread;
  std::unique_ptr<relay::MouseRelayThread> m_relayed;
};

}  // namespace

std::unique_ptr<RawMouseMonitor> RawMouseMonitor::Start(std::uint16_t vendorId, std::uint16_t productId,
                                                        RawMouseCallback callback) {
  auto monitor = std::make_unique<WindowsRawMouseMonitor>(vendorId, productId, std::move(callback));
  if (!monitor->Start()) return nullptr;
  return monitor;
}

}  // namespace platform
