// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeviceReport.h"

#include "DeviceEvents.h"

namespace {

// Loaded on the reader thread for every report and set from another thread, hence atomics. A
// report uses the pointers it loaded at its start.
std::atomic<DeviceEventPoster> g_poster{nullptr};
std::atomic<const std::atomic<int>*> g_deviceStyle{nullptr};
std::atomic<DeviceStatusWatcher> g_statusWatcher{nullptr};

// Bits of report byte 3 for the four keys; bits 0 to 3 are not read.
constexpr uint8_t kMediaKey1Bit = 1 << 4, kMediaKey2Bit = 1 << 5, kMediaKey3Bit = 1 << 6, kGestureKeyBit = 1 << 7;

// Stores `now` and returns whether it is a press: set now, clear before.
bool StorePressed(std::atomic<bool>& field, bool now) {
  // Storing and reading in one exchange makes each change from clear to set a single press. A key
  // still held in later reports raises nothing more.
  const bool before = field.exchange(now, std::memory_order_relaxed);
  return now && !before;
}

}  // namespace

CDeviceEventTarget* g_hMainWnd = nullptr;
std::atomic<bool> g_bDevicePresent{false};
DeviceStatusRecord DeviceStatus;

StatusReportEvents DecodeStatusReport(const uint8_t* report, int32_t length, int deviceStyle) {
  StatusReportEvents events;
  // A null report, a wrong length or a wrong id returns no events and leaves DeviceStatus as it
  // was.
  if (!report || length != kStatusReportLength || report[0] != kStatusReportId) return events;

  const bool linked = report[1] & 0x01;
  const uint8_t keys = report[3];
  // Bytes 6 and 7 are signed, so 0xFF reads as -1, not 255.
  const int32_t dx = static_cast<int8_t>(report[6]);
  const int32_t dy = static_cast<int8_t>(report[7]);
  const bool motion = dx != 0 || dy != 0;

  // Every value is stored before any event goes out, so a handler sees this report.
  constexpr auto relaxed = std::memory_order_relaxed;
  DeviceStatus.nDeltaX.store(dx, relaxed);
  DeviceStatus.nDeltaY.store(dy, relaxed);
  // Byte 8 is compared with the stored value it replaces, so a model change is raised once, on the
  // first report that carries the new id.
  const bool modelChanged = DeviceStatus.nModelId.exchange(report[8], relaxed) != report[8];
  const bool linkChanged = DeviceStatus.bLinked.exchange(linked, relaxed) != linked;
  const bool media1 = StorePressed(DeviceStatus.bMediaKey1, keys & kMediaKey1Bit);
  const bool media2 = StorePressed(DeviceStatus.bMediaKey2, keys & kMediaKey2Bit);
  const bool media3 = StorePressed(DeviceStatus.bMediaKey3, keys & kMediaKey3Bit);
  const bool gesture = StorePressed(DeviceStatus.bGestureKey, keys & kGestureKeyBit);

  auto raise = [&](bool condition, int code) {
    // There are five raise calls, so count never exceeds the five slots of codes.
    if (condition) events.codes[events.count++] = code;
  };
  events.statusChanged = linkChanged || modelChanged;
  raise(linkChanged, kEventLinkChanged);
  raise(media1, kEventMediaKey1);
  // With style 1 and motion, the press is still stored as held. No event follows until the key is
  // released and pressed again.
  raise(media2 && !(deviceStyle == 1 && motion), kEventMediaKey2);
  raise(media3, kEventMediaKey3);
  raise(gesture && !((deviceStyle == 2 || deviceStyle == 3) && motion), kEventGestureKey);
  return events;
}

void SetDeviceReportTarget(DeviceEventPoster poster, const std::atomic<int>* deviceStyle,
                           DeviceStatusWatcher statusChanged) {
  g_deviceStyle.store(deviceStyle);
  g_poster.store(poster);
  g_statusWatcher.store(statusChanged);
}

bool OnDeviceReport(const unsigned char* report, int32_t length) {
  const std::atomic<int>* style = g_deviceStyle.load();
  // A null style pointer decodes as style 0, which suppresses neither key.
  const StatusReportEvents events = DecodeStatusReport(report, length, style ? style->load() : 0);
  if (DeviceEventPoster poster = g_poster.load()) {
    // Events go out in the order they were raised, before the status watcher is called.
    for (int i = 0; i < events.count; ++i) poster(events.codes[i]);
  }
  if (events.statusChanged) {
    if (DeviceStatusWatcher watcher = g_statusWatcher.load()) watcher();
  }
  return true;
}
