// SPDX-License-Identifier: GPL-3.0-or-later
// Status reports come from the remote: any stream of reports of any length, under any device
// style, must raise only the events of the keys held now and not before, in their order, and
// nothing for a report that is not a status report.
//
// Input: byte 0 is the device style, then records of a length byte (taken modulo 33) and that
// many report bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "device/DeviceEvents.h"
#include "device/DeviceReport.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int style = data[0] % 5;  // 0..3 are the models, 4 stands for any other value
  bool linked = DeviceStatus.bLinked.load();
  std::uint8_t held = (DeviceStatus.bMediaKey1.load() ? 1 << 4 : 0) | (DeviceStatus.bMediaKey2.load() ? 1 << 5 : 0) |
                      (DeviceStatus.bMediaKey3.load() ? 1 << 6 : 0) | (DeviceStatus.bGestureKey.load() ? 1 << 7 : 0);
  for (std::size_t at = 1; at < size;) {
    const std::size_t wanted = data[at++] % 33;
    const std::size_t length = std::min(wanted, size - at);
    const std::vector<std::uint8_t> report(data + at, data + at + length);
    at += length;
    const StatusReportEvents events = DecodeStatusReport(report.data(), std::int32_t(report.size()), style);
    Require(events.count >= 0 && events.count <= 5);
    if (report.size() != kStatusReportLength || report[0] != kStatusReportId) {
      Require(events.count == 0);
      continue;
    }
    // Every value is stored before the events are returned.
    const bool nowLinked = report[1] & 0x01;
    const std::uint8_t nowHeld = report[3] & 0xf0;
    Require(DeviceStatus.bLinked.load() == nowLinked);
    Require(DeviceStatus.nDeltaX.load() == std::int8_t(report[6]) && DeviceStatus.nDeltaY.load() == std::int8_t(report[7]));
    const std::uint8_t pressed = nowHeld & ~held;
    int previous = 0;
    for (int i = 0; i < events.count; ++i) {
      const int code = events.codes[i];
      Require(code > previous);  // in their order, each once
      previous = code;
      if (code == kEventLinkChanged) continue;  // first, if at all: checked below
      Require(code >= kEventMediaKey1 && code <= kEventGestureKey);
      Require(pressed & (1 << (code - kEventMediaKey1 + 4)));
    }
    const bool linkRaised = events.count > 0 && events.codes[0] == kEventLinkChanged;
    Require(linkRaised == (nowLinked != linked));
    linked = nowLinked;
    held = nowHeld;
  }
  return 0;
}
