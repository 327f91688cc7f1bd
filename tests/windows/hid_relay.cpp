// SPDX-License-Identifier: GPL-3.0-or-later
// hid-relay: serves a test device root (VELTRIO_DEVICE_ROOT, as remote-sim makes it) to the
// Windows programs under Wine, which cannot reach its Unix sockets, over TCP on 127.0.0.1 in the
// wire form of platform/windows/hid_relay.h. The root is read through the Linux backends, so the
// Windows programs see what the Linux ones see.
//
//   hid-relay PORT_FILE
//
// Writes the port it listens on into PORT_FILE (whole, by renaming) once it accepts
// connections, and serves every connection on a thread of its own until it is killed. The mouse
// it forwards is the remote's (veltrio/DeviceIds.h).
//
// Interface paths are made up in the form Windows gives them, one per collection of a hidraw
// node: "\\?\HID#VID_0C16&PID_1234&COL02#8&00000004&0&0003#{...}" for collection 2 of node 3,
// whose group (the instance part) is the node number plus one, as the Linux overlays count it.

#include "platform/hid.h"
#include "platform/hotplug.h"
#include "platform/linux/hid_devroot.h"
#include "platform/linux/rawpointer.h"
#include "platform/rawmouse.h"
#include "platform/windows/hid_relay.h"
#include "veltrio/DeviceIds.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace platform;
using namespace platform::relay;

constexpr const char* kHidClass = "{4d1e55b2-f16f-11cf-88cb-001111000030}";

// --- one connection ----------------------------------------------------------------------------

class Peer {
 public:
  explicit Peer(int socket) : m_socket(socket) {}
  ~Peer() { ::close(m_socket); }

  // The next frame's payload; nullopt at the end of the connection or on a malformed frame.
  std::optional<std::vector<std::uint8_t>> Receive() {
    std::uint8_t head[4];
    if (!ReadAll(head, sizeof head)) return std::nullopt;
    const std::size_t size = head[0] | head[1] << 8 | head[2] << 16 | std::size_t(head[3]) << 24;
    if (size == 0 || size > kRelayMaxFrame) return std::nullopt;
    std::vector<std::uint8_t> frame(size);
    if (!ReadAll(frame.data(), size)) return std::nullopt;
    return frame;
  }
  bool Send(const std::vector<std::uint8_t>& frame) {
    std::lock_guard lock(m_sending);
    for (std::size_t sent = 0; sent < frame.size();) {
      const ssize_t wrote = ::send(m_socket, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return false;
      sent += std::size_t(wrote);
    }
    return true;
  }
  // Ends the connection both ways; a Receive running on another thread returns.
  void Shut() { ::shutdown(m_socket, SHUT_RDWR); }

 private:
  bool ReadAll(std::uint8_t* data, std::size_t size) {
    for (std::size_t got = 0; got < size;) {
      const ssize_t read = ::recv(m_socket, data + got, size - got, 0);
      if (read < 0 && errno == EINTR) continue;
      if (read <= 0) return false;
      got += std::size_t(read);
    }
    return true;
  }
  int m_socket;
  std::mutex m_sending;
};

// --- naming ------------------------------------------------------------------------------------

struct LinuxInterface {
  std::string path;  // "ROOT/dev/hidrawN" or "ROOT/dev/hidrawN#colNN"
  long node = -1;
  int collection = 0;  // from 0
};

LinuxInterface Split(const std::string& path) {
  static const std::regex form(R"(.*/hidraw([0-9]+)(#col([0-9]{2}))?)");
  std::smatch match;
  LinuxInterface item{path};
  if (!std::regex_match(path, match, form)) return item;
  item.node = std::stol(match[1]);
  item.collection = match[3].matched ? std::stoi(match[3]) - 1 : 0;
  return item;
}

// Whether an interface path is one of the node's ("ROOT/dev/hidraw1" or "...hidraw1#col02",
// not "...hidraw12").
bool OnNode(const std::string& path, const std::string& node) {
  return path.rfind(node, 0) == 0 && (path.size() == node.size() || path[node.size()] == '#');
}

std::string WindowsPath(const LinuxInterface& item, const HidAttributes& ids) {
  char path[160];
  std::snprintf(path, sizeof path, "\\\\?\\HID#VID_%04X&PID_%04X&COL%02d#8&%08lx&0&%04lx#%s", ids.VendorID,
                ids.ProductID, item.collection + 1, item.node + 1, item.node, kHidClass);
  return path;
}

// An interface of the root as it is now, with the path the Windows programs know it by.
struct PresentInterface {
  LinuxInterface item;
  HidInterfaceInfo info;
  std::string windowsPath;
};

// Every interface of the root's hidraw nodes that can be read now, in the Linux backend's order.
std::vector<PresentInterface> Present() {
  std::vector<PresentInterface> present;
  for (const std::string& path : HidEnumerate()) {
    PresentInterface one;
    one.item = Split(path);
    if (one.item.node < 0 || HidGetInterfaceInfo(path, &one.info) != kHidSuccess) continue;
    one.windowsPath = WindowsPath(one.item, one.info.attributes);
    present.push_back(std::move(one));
  }
  return present;
}

// The Linux interface a made-up path stands for, if it is present.
std::optional<LinuxInterface> LinuxInterfaceOf(const std::string& windowsPath) {
  for (const PresentInterface& one : Present())
    if (one.windowsPath == windowsPath) return one.item;
  return std::nullopt;
}

// The report descriptor of the node, as its sysfs folder gives it.
std::vector<std::uint8_t> DescriptorOf(long node) {
  std::error_code error;
  const fs::path device = fs::canonical(
      fs::path(DeviceRoot()) / "sys/class/hidraw" / ("hidraw" + std::to_string(node)), error);
  if (error) return {};
  std::ifstream file(device.parent_path().parent_path() / "report_descriptor", std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::optional<std::vector<std::uint8_t>> InterfaceFrame(const PresentInterface& one) {
  RelayInterface out;
  out.path = one.windowsPath;
  out.vendorId = one.info.attributes.VendorID;
  out.productId = one.info.attributes.ProductID;
  out.version = one.info.attributes.VersionNumber;
  out.collection = std::uint8_t(one.item.collection);
  out.descriptor = DescriptorOf(one.item.node);
  if (out.descriptor.empty()) return std::nullopt;
  return EncodeInterface(out);
}

std::vector<std::uint8_t> StatusFrame(HidStatus status) { return FrameWriter(kRelayStatus).U32(std::uint32_t(status)).Frame(); }

// --- the requests ------------------------------------------------------------------------------

void List(Peer& peer) {
  for (const PresentInterface& one : Present())
    if (const auto frame = InterfaceFrame(one)) peer.Send(*frame);
  peer.Send(FrameWriter(kRelayEnd).Frame());
}

void Info(Peer& peer, const std::string& path) {
  for (const PresentInterface& one : Present()) {
    if (one.windowsPath != path) continue;
    if (const auto frame = InterfaceFrame(one)) return void(peer.Send(*frame));
  }
  peer.Send(StatusFrame(kHidFileNotFound));
}

// The open interface: its reports go out on a thread of their own, output reports come in here.
void Open(Peer& peer, unsigned access, const std::string& path) {
  const auto item = LinuxInterfaceOf(path);
  HidDevice* device = nullptr;
  const HidStatus status = item ? HidOpen(item->path, access, &device) : kHidFileNotFound;
  peer.Send(StatusFrame(status));
  if (status != kHidSuccess) return;
  std::thread reports([&] {
    std::vector<std::uint8_t> buffer(std::max<std::size_t>(HidDeviceInfo(device).collection.caps.InputReportByteLength, 1));
    std::size_t got = 0;
    while (HidRead(device, buffer.data(), buffer.size(), &got, -1) == kHidSuccess)
      if (!peer.Send(FrameWriter(kRelayInputReport).Bytes(buffer.data(), got).Frame())) break;
    peer.Shut();  // the device is gone, or the reading was cancelled
  });
  while (const auto frame = peer.Receive()) {
    if ((*frame)[0] != kRelayOutputReport) continue;
    std::size_t written = 0;
    if (HidWrite(device, frame->data() + 1, frame->size() - 1, &written, 1000) == kHidDeviceNotConnected) break;
  }
  HidCancelRead(device);
  reports.join();
  peer.Shut();
  HidClose(device);
}

void GetInputReport(Peer& peer, FrameReader in) {
  const std::size_t length = in.U16();
  const std::uint8_t id = in.U8();
  const std::vector<std::uint8_t> rest = in.Rest();
  const auto item = LinuxInterfaceOf(std::string(rest.begin(), rest.end()));
  HidDevice* device = nullptr;
  HidStatus status = item ? HidOpen(item->path, kHidAccessRead, &device) : kHidFileNotFound;
  std::vector<std::uint8_t> report(std::max<std::size_t>(length, 1));
  report[0] = id;
  std::size_t got = 0;
  if (status == kHidSuccess) status = HidGetInputReport(device, report.data(), report.size(), &got);
  HidClose(device);
  peer.Send(FrameWriter(kRelayStatus).U32(std::uint32_t(status)).Bytes(report.data(), status == kHidSuccess ? got : 0).Frame());
}

// Arrivals and removals of the root's nodes, one event per collection, until the peer leaves.
void Watch(Peer& peer) {
  std::mutex lock;
  std::map<std::string, std::vector<std::string>> announced;  // node -> its interfaces' paths
  auto monitor = HotplugMonitor::Start([&](HotplugEvent event, const std::string& node) {
    std::lock_guard hold(lock);
    if (event == HotplugEvent::Removal) {
      for (const std::string& path : announced[node]) peer.Send(FrameWriter(kRelayRemoval).Text(path).Frame());
      announced.erase(node);
      return;
    }
    for (const PresentInterface& one : Present()) {
      if (!OnNode(one.item.path, node)) continue;
      announced[node].push_back(one.windowsPath);
      peer.Send(FrameWriter(kRelayArrival).Text(one.windowsPath).Frame());
    }
  });
  if (!monitor) return;
  {
    // The nodes present already are told only when they go, as Windows tells of them.
    std::lock_guard hold(lock);
    std::map<std::string, std::vector<std::string>> present;
    for (const PresentInterface& one : Present())
      present[one.item.path.substr(0, one.item.path.rfind("#col"))].push_back(one.windowsPath);
    for (auto& [node, paths] : present) announced.try_emplace(node, std::move(paths));
  }
  while (peer.Receive()) {
  }
}

// The interface path of the mouse collection of the HID node behind an input node; empty when
// there is none.
std::string MouseInterfaceOf(const std::string& eventNode) {
  const std::string node = HidNodeOfInputNode(eventNode);
  for (const PresentInterface& one : Present()) {
    const HidCaps& caps = one.info.collection.caps;
    if (!node.empty() && OnNode(one.item.path, node) && caps.UsagePage == 1 && caps.Usage == 2) return one.windowsPath;
  }
  return {};
}

// The remote's mouse motion, named by the interface path of its node's mouse collection.
void Mice(Peer& peer, std::uint16_t vendorId, std::uint16_t productId) {
  std::map<std::string, std::string> sources;  // input node -> interface path, on the monitor's thread
  auto monitor = RawMouseMonitor::Start(vendorId, productId, [&](const RawMouseTick& tick) {
    if (tick.dx == 0 && tick.dy == 0) return;  // buttons are not told apart here: motion only
    auto known = sources.find(tick.device);
    if (known == sources.end()) known = sources.emplace(tick.device, MouseInterfaceOf(tick.device)).first;
    const std::string& source = known->second;
    peer.Send(FrameWriter(kRelayMouse).U32(std::uint32_t(tick.dx)).U32(std::uint32_t(tick.dy)).U16(0).Text(source).Frame());
  });
  if (!monitor) return;
  while (peer.Receive()) {
  }
}

void Serve(int socket) {
  Peer peer(socket);
  const auto request = peer.Receive();
  if (!request) return;
  FrameReader in(request->data() + 1, request->size() - 1);
  switch ((*request)[0]) {
    case kRelayList: return List(peer);
    case kRelayInfo: return Info(peer, std::string(request->begin() + 1, request->end()));
    case kRelayOpen: {
      const unsigned access = in.U8();
      if (!in.ok()) return;
      return Open(peer, access, std::string(request->begin() + 2, request->end()));
    }
    case kRelayGetInputReport: return GetInputReport(peer, in);
    case kRelayWatch: return Watch(peer);
    case kRelayMice: return Mice(peer, veltrio::kRemoteDeviceId.vendorId, veltrio::kRemoteDeviceId.productId);
    default: std::cerr << "hid-relay: unknown request " << int((*request)[0]) << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || DeviceRoot().empty()) {
    std::cerr << "usage: VELTRIO_DEVICE_ROOT=DIR hid-relay PORT_FILE\n";
    return 2;
  }
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 64) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    std::perror("hid-relay: listen");
    return 1;
  }
  const fs::path portFile = argv[1];
  const fs::path partial = portFile.string() + ".partial";
  std::ofstream(partial) << ntohs(address.sin_port) << "\n";
  fs::rename(partial, portFile);
  for (;;) {
    const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      std::perror("hid-relay: accept");
      return 1;
    }
    const int on = 1;
    ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::thread(Serve, peer).detach();
  }
}
