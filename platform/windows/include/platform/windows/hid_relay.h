// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The wire form of the device relay (VELTRIO_DEVICE_RELAY), shared by the Windows backends and
// the relay program of the tests (tests/windows/hid-relay).
//
// The simulated remote serves a test device root of Unix sockets, which a Windows program under
// Wine cannot reach. The relay is a Linux program that reads that root through the Linux
// backends and serves it over TCP on 127.0.0.1; with VELTRIO_DEVICE_RELAY=PORT the Windows
// HID, hotplug, raw mouse and raw pointer backends ask the relay instead of the system.
//
// Every connection carries one request. Every message, both ways, is a frame: a 4-byte
// little-endian length (at most kRelayMaxFrame), then that many bytes, the first of which is
// the kind.
//   kRelayList                      -> kRelayInterface for every interface, then kRelayEnd
//   kRelayInfo + path               -> kRelayInterface, or kRelayStatus + status(4)
//   kRelayOpen + access(1) + path   -> kRelayStatus + status(4); after success the connection
//                                      is the open interface: kRelayInputReport + report from
//                                      the device, kRelayOutputReport + report to it. The relay
//                                      closes the connection when the device is gone.
//   kRelayGetInputReport + length(2) + report id(1) + path
//                                   -> kRelayStatus + status(4) + the report
//   kRelayWatch                     -> kRelayArrival or kRelayRemoval + path for every interface
//                                      that comes or goes, while the connection lasts
//   kRelayMice                      -> kRelayMouse for every report of the remote's mice, while
//                                      the connection lasts
// kRelayInterface: vendor(2) product(2) version(2) collection(1) path length(2) path, then the
// report descriptor of the interface's node; the collection counts from 0 in that descriptor.
// kRelayMouse: dx(4) dy(4) button flags(2, the RI_MOUSE_* press and release flags) path, the
// interface path of the mouse's node.
// Paths are interface paths as Windows writes them ("\\?\HID#VID_...&PID_...&COL01#..."); the
// relay makes them up and alone knows what they stand for.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::relay {

inline constexpr const char* kRelayVariable = "VELTRIO_DEVICE_RELAY";

// The relay's TCP port, read anew on every call; 0 when none is set (the system's devices).
inline int Port() {
  const char* text = std::getenv(kRelayVariable);
  if (!text || !*text) return 0;
  char* end = nullptr;
  const long port = std::strtol(text, &end, 10);
  return *end == '\0' && port > 0 && port < 65536 ? static_cast<int>(port) : 0;
}

inline constexpr std::size_t kRelayMaxFrame = 64 * 1024;

inline constexpr std::uint8_t kRelayList = 'L';
inline constexpr std::uint8_t kRelayInfo = 'Q';
inline constexpr std::uint8_t kRelayOpen = 'O';
inline constexpr std::uint8_t kRelayGetInputReport = 'G';
inline constexpr std::uint8_t kRelayWatch = 'H';
inline constexpr std::uint8_t kRelayMice = 'M';

inline constexpr std::uint8_t kRelayInterface = 'i';
inline constexpr std::uint8_t kRelayEnd = 'e';
inline constexpr std::uint8_t kRelayStatus = 's';
inline constexpr std::uint8_t kRelayInputReport = 'r';
inline constexpr std::uint8_t kRelayOutputReport = 'w';
inline constexpr std::uint8_t kRelayArrival = 'a';
inline constexpr std::uint8_t kRelayRemoval = 'd';
inline constexpr std::uint8_t kRelayMouse = 'm';

// Builds a frame's payload field by field.
class FrameWriter {
 public:
  explicit FrameWriter(std::uint8_t kind) { m_bytes.push_back(kind); }
  FrameWriter& U8(std::uint8_t value) { m_bytes.push_back(value); return *this; }
  FrameWriter& U16(std::uint16_t value) { return Little(value, 2); }
  FrameWriter& U32(std::uint32_t value) { return Little(value, 4); }
  FrameWriter& Bytes(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    return *this;
  }
  FrameWriter& Text(std::string_view text) { return Bytes(text.data(), text.size()); }
  // The whole frame, length first.
  std::vector<std::uint8_t> Frame() const {
    std::vector<std::uint8_t> frame;
    const auto size = static_cast<std::uint32_t>(m_bytes.size());
    for (int i = 0; i < 4; ++i) frame.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    frame.insert(frame.end(), m_bytes.begin(), m_bytes.end());
    return frame;
  }

 private:
  FrameWriter& Little(std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) m_bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return *this;
  }
  std::vector<std::uint8_t> m_bytes;
};

// Reads a frame's payload (after the kind) field by field; a read past the end fails and leaves
// ok() false, so that a short frame is refused instead of read beyond.
class FrameReader {
 public:
  FrameReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  bool ok() const { return m_ok; }
  std::uint8_t U8() { return static_cast<std::uint8_t>(Little(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Little(2)); }
  std::uint32_t U32() { return Little(4); }
  std::string Text(std::size_t size) {
    if (!Take(size)) return {};
    return std::string(reinterpret_cast<const char*>(m_data + m_at - size), size);
  }
  std::vector<std::uint8_t> Rest() {
    std::vector<std::uint8_t> rest(m_data + m_at, m_data + m_size);
    m_at = m_size;
    return rest;
  }

 private:
  bool Take(std::size_t size) {
    if (!m_ok || m_size - m_at < size) return m_ok = false;
    m_at += size;
    return true;
  }
  std::uint32_t Little(int bytes) {
    if (!Take(static_cast<std::size_t>(bytes))) return 0;
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= std::uint32_t(m_data[m_at - bytes + i]) << (8 * i);
    return value;
  }
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
  bool m_ok = true;
};

// One interface as kRelayInterface carries it.
struct RelayInterface {
  std::string path;
  std::uint16_t vendorId = 0, productId = 0, version = 0;
  std::uint8_t collection = 0;
  std::vector<std::uint8_t> descriptor;
};

inline std::vector<std::uint8_t> EncodeInterface(const RelayInterface& item) {
  return FrameWriter(kRelayInterface)
      .U16(item.vendorId).U16(item.productId).U16(item.version).U8(item.collection)
      .U16(static_cast<std::uint16_t>(item.path.size())).Text(item.path)
      .Bytes(item.descriptor.data(), item.descriptor.size())
      .Frame();
}

// The payload after the kind; nullopt when it is too short.
inline std::optional<RelayInterface> DecodeInterface(const std::uint8_t* data, std::size_t size) {
  FrameReader in(data, size);
  RelayInterface item;
  item.vendorId = in.U16();
  item.productId = in.U16();
  item.version = in.U16();
  item.collection = in.U8();
  item.path = in.Text(in.U16());
  item.descriptor = in.Rest();
  if (!in.ok()) return std::nullopt;
  return item;
}

}  // namespace platform::relay
