// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows HID and hotplug backends through the device relay of the tests
// (VELTRIO_DEVICE_RELAY), against a relay of the test's own on 127.0.0.1 that answers as the
// test says: interfaces and their capabilities, reports both ways, time-outs, cancelling, a
// device that goes, and answers that break the wire form.

#include "platform/hid.h"
#include "platform/hotplug.h"
#include "platform/windows/hid_relay.h"

#include <gtest/gtest.h>

#include <winsock2.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace platform;
using namespace platform::relay;

// One vendor collection: 16-byte input and output reports without a report id.
const std::vector<std::uint8_t> kVendorDescriptor = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
    0x95, 0x10, 0x09, 0x01, 0x81, 0x02, 0x09, 0x01, 0x91, 0x02, 0xC0};
// The single path for which the fake relay's Info answers give VendorInterface.
const std::string kVendorPath =
    "\\\\?\\HID#VID_25A7&PID_0134&COL01#8&00000001&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";

// The record every fake relay sends for kVendorPath, with kVendorDescriptor and collection 0.
RelayInterface VendorInterface() {
  RelayInterface item;
  item.path = kVendorPath;
  item.vendorId = 0x25A7;
  item.productId = 0x0134;
  item.version = 0x0102;
  item.collection = 0;
  item.descriptor = kVendorDescriptor;
  return item;
}

// A connection as the relay's side sees it.
class Peer {
 public:
  explicit Peer(SOCKET socket) : m_socket(socket) {}
  // True only when one send call wrote every byte.
  bool Send(const std::vector<std::uint8_t>& bytes) {
    return send(m_socket, reinterpret_cast<const char*>(bytes.data()), int(bytes.size()), 0) == int(bytes.size());
  }
  // The next frame's payload; empty at the end of the connection.
  std::vector<std::uint8_t> Receive() {
    // A frame is a 4-byte little-endian length and then the payload. For example, a head of {5, 0,
    // 0, 0} reads 5 bytes. The top byte is widened before the shift by 24, so values of 0x80 and
    // up do not pass through int.
    std::uint8_t head[4];
    if (!ReadAll(head, 4)) return {};
    std::vector<std::uint8_t> frame(head[0] | head[1] << 8 | head[2] << 16 | std::size_t(head[3]) << 24);
    // A length of zero, or above kRelayMaxFrame, gives an empty result, the same as the end of the
    // connection.
    if (frame.empty() || frame.size() > kRelayMaxFrame || !ReadAll(frame.data(), frame.size())) return {};
    return frame;
  }

 private:
  bool ReadAll(std::uint8_t* data, std::size_t size) {
    // recv may return part of the data, so it is called until size bytes have arrived. A closed
    // connection or an error gives false.
    for (std::size_t got = 0; got < size;) {
      const int read = recv(m_socket, reinterpret_cast<char*>(data + got), int(size - got), 0);
      if (read <= 0) return false;
      got += std::size_t(read);
    }
    return true;
  }
  SOCKET m_socket;
};

// The relay of one test: every connection's first frame goes to `serve` on a thread of the
// connection's own, and the connection ends when `serve` returns. Points VELTRIO_DEVICE_RELAY
// at itself while it lives.
class FakeRelay {
 public:
  using Serve = std::function<void(Peer& peer, const std::vector<std::uint8_t>& request)>;

  // The loopback address with port 0 lets the system choose a free port. getsockname reads the
  // chosen port back, and it is stored in kRelayVariable so the code under test connects here.
  explicit FakeRelay(Serve serve) : m_serve(std::move(serve)) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(m_listener, 16);
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
    _putenv_s(kRelayVariable, std::to_string(ntohs(address.sin_port)).c_str());
    m_accepting = std::thread([this] { Accept(); });
  }
  ~FakeRelay() {
    // The variable is cleared first, then the listener is closed, which makes accept return
    // INVALID_SOCKET. Each connection thread is joined, so every serve has returned before the
    // object is gone.
    _putenv_s(kRelayVariable, "");
    closesocket(m_listener);  // ends the accepting thread
    m_accepting.join();
    for (std::thread& connection : m_connections) connection.join();
  }

 private:
  // m_connections is changed only here, and the destructor reads it only after this thread is
  // joined.
  void Accept() {
    for (;;) {
      const SOCKET socket = accept(m_listener, nullptr, nullptr);
      if (socket == INVALID_SOCKET) return;
      m_connections.emplace_back([this, socket] {
        Peer peer(socket);
        const std::vector<std::uint8_t> request = peer.Receive();
        // A connection whose first frame is missing or broken gets no serve and is simply closed.
        if (!request.empty()) m_serve(peer, request);
        closesocket(socket);
      });
    }
  }

  Serve m_serve;
  SOCKET m_listener = INVALID_SOCKET;
  std::thread m_accepting;
  std::vector<std::thread> m_connections;
};

// A flag the test raises for a relay thread that waits for it.
class Signal {
 public:
  // The flag stays raised, so a Raise before the Wait also lets the Wait pass.
  void Raise() {
    std::lock_guard lock(m_lock);
    m_raised = true;
    m_changed.notify_all();
  }
  void Wait() {
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return m_raised; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_raised = false;
};

// A status answer is a kRelayStatus frame carrying the status as a U32.
std::vector<std::uint8_t> Status(HidStatus status) { return FrameWriter(kRelayStatus).U32(std::uint32_t(status)).Frame(); }

TEST(HidRelay, InterfacesAreListedWithTheCapabilitiesOfTheirDescriptor) {
  FakeRelay relay([](Peer& peer, const std::vector<std::uint8_t>& request) {
    RelayInterface broken = VendorInterface();
    broken.path = "\\\\?\\HID#VID_25A7&PID_0134&COL01#8&00000002&0&0001#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    broken.descriptor = {0xC0};  // an End Collection without a collection
    // The first byte of a request is its kind. For an Info request, the path follows that byte.
    switch (request[0]) {
      // The list is the broken interface, then the good one, then an End frame.
      case kRelayList:
        peer.Send(EncodeInterface(broken));
        peer.Send(EncodeInterface(VendorInterface()));
        peer.Send(FrameWriter(kRelayEnd).Frame());
        break;
      case kRelayInfo:
        if (std::string(request.begin() + 1, request.end()) == kVendorPath) peer.Send(EncodeInterface(VendorInterface()));
        else peer.Send(Status(kHidFileNotFound));
        break;
    }
  });
  // Only the interface whose descriptor parses is enumerated.
  EXPECT_EQ(HidEnumerate(), std::vector<std::string>{kVendorPath}) << "an interface whose descriptor is broken is left out";

  HidInterfaceInfo info;
  ASSERT_EQ(HidGetInterfaceInfo(kVendorPath, &info), kHidSuccess);
  EXPECT_EQ(info.path, kVendorPath);
  EXPECT_EQ(info.attributes.VendorID, 0x25A7);
  EXPECT_EQ(info.attributes.ProductID, 0x0134);
  EXPECT_EQ(info.attributes.VersionNumber, 0x0102);
  EXPECT_EQ(info.collection.caps.UsagePage, 0xFF00);
  // The lengths are 17: the descriptor's 16 bytes plus the report-id byte that comes first even
  // without ids.
  EXPECT_EQ(info.collection.caps.InputReportByteLength, 17);
  EXPECT_EQ(info.collection.caps.OutputReportByteLength, 17);
  EXPECT_EQ(HidGetInterfaceInfo("\\\\?\\HID#VID_0001&PID_0002&COL01#gone", &info), kHidFileNotFound);
}

TEST(HidRelay, AnOpenInterfaceReadsAndWritesReportsUntilTheDeviceGoes) {
  Signal reportWanted, deviceGone;
  std::vector<std::uint8_t> written;
  FakeRelay relay([&](Peer& peer, const std::vector<std::uint8_t>& request) {
    // An Info request that arrives on its own connection gets the record, and that connection
    // ends.
    if (request[0] == kRelayInfo) {
      peer.Send(EncodeInterface(VendorInterface()));
      return;
    }
    // An Open request holds the kind, one access byte, and then the path.
    ASSERT_EQ(request[0], kRelayOpen);
    EXPECT_EQ(request[1], kHidAccessRead | kHidAccessWrite);
    EXPECT_EQ(std::string(request.begin() + 2, request.end()), kVendorPath);
    peer.Send(Status(kHidSuccess));
    // The relay reads the host's output report before it sends anything, so the first read finds
    // nothing.
    written = peer.Receive();  // the host's output report
    // The report waits until the test raises reportWanted, after the time-out has been checked.
    reportWanted.Wait();
    std::vector<std::uint8_t> report(17, 0x5A);
    report[0] = 0;
    peer.Send(FrameWriter(kRelayInputReport).Bytes(report.data(), report.size()).Frame());
    deviceGone.Wait();  // then the connection ends
  });
  HidDevice* device = nullptr;
  ASSERT_EQ(HidOpen(kVendorPath, kHidAccessRead | kHidAccessWrite, &device), kHidSuccess);

  std::uint8_t buffer[17] = {};
  // Starting at 99 shows that a time-out resets the count to 0.
  std::size_t transferred = 99;
  EXPECT_EQ(HidRead(device, buffer, sizeof buffer, &transferred, 50), kHidTimeout) << "nothing came";
  EXPECT_EQ(transferred, 0u);

  std::vector<std::uint8_t> output(17, 0x11);
  output[0] = 0;
  ASSERT_EQ(HidWrite(device, output.data(), output.size(), &transferred, 1000), kHidSuccess);
  EXPECT_EQ(transferred, 17u);
  // 5 bytes is not the 17-byte report length, so the write is refused.
  EXPECT_EQ(HidWrite(device, output.data(), 5, &transferred, 1000), kHidInvalidUserBuffer) << "not the report's length";

  reportWanted.Raise();
  ASSERT_EQ(HidRead(device, buffer, sizeof buffer, &transferred, -1), kHidSuccess);
  EXPECT_EQ(transferred, 17u);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[16], 0x5A);
  // The written frame is one kind byte followed by the 17 report bytes.
  ASSERT_EQ(written.size(), 1 + output.size()) << "the output report arrived whole";
  EXPECT_EQ(written[0], kRelayOutputReport);
  EXPECT_TRUE(std::equal(output.begin(), output.end(), written.begin() + 1));

  // Raising deviceGone lets serve return, so the connection closes and the next read reports the
  // device as gone.
  deviceGone.Raise();
  EXPECT_EQ(HidRead(device, buffer, sizeof buffer, &transferred, -1), kHidDeviceNotConnected);
  HidClose(device);
}

TEST(HidRelay, ACancelledReadReturnsAtOnceAndStaysCancelled) {
  FakeRelay relay([&](Peer& peer, const std::vector<std::uint8_t>& request) {
    if (request[0] == kRelayInfo) {
      peer.Send(EncodeInterface(VendorInterface()));
      return;
    }
    peer.Send(Status(kHidSuccess));
    // Receive returns once the host closes, at HidClose.
    peer.Receive();  // until the host closes
  });
  HidDevice* device = nullptr;
  ASSERT_EQ(HidOpen(kVendorPath, kHidAccessRead, &device), kHidSuccess);
  std::uint8_t buffer[17];
  std::size_t transferred = 0;
  // Cancels from another thread after 100 ms, while the main thread's read waits.
  std::thread canceller([&] {
    Sleep(100);
    HidCancelRead(device);
  });
  EXPECT_EQ(HidRead(device, buffer, sizeof buffer, &transferred, -1), kHidOperationAborted);
  canceller.join();
  // A read after the cancel is refused the same way.
  EXPECT_EQ(HidRead(device, buffer, sizeof buffer, &transferred, -1), kHidOperationAborted);
  HidClose(device);
}

// Answers that break the wire form read as a device that is gone or cannot be read, never as
// data.
TEST(HidRelay, BrokenAnswersReadAsAGoneOrUnreadableDevice) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> answer;
  } cases[] = {
      {"a frame longer than the wire form allows", {0xFF, 0xFF, 0xFF, 0x7F, kRelayInputReport}},
      {"a frame of no length", {0, 0, 0, 0}},
      {"a report that is not an input report", FrameWriter(kRelayArrival).Text("x").Frame()},
  };
  // The first case's length 0x7FFFFFFF exceeds the largest frame, the second has no payload, and
  // the third is an arrival frame where an input report belongs.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has a relay of its own, destroyed at the end of its iteration.
    FakeRelay relay([&](Peer& peer, const std::vector<std::uint8_t>& request) {
      if (request[0] == kRelayInfo) {
        peer.Send(EncodeInterface(VendorInterface()));
        return;
      }
      peer.Send(Status(kHidSuccess));
      peer.Send(c.answer);
      peer.Receive();
    });
    HidDevice* device = nullptr;
    ASSERT_EQ(HidOpen(kVendorPath, kHidAccessRead, &device), kHidSuccess);
    std::uint8_t buffer[17];
    std::size_t transferred = 0;
    // Each broken answer ends the read as a gone device with nothing transferred, without waiting
    // out the 5 s.
    EXPECT_EQ(HidRead(device, buffer, sizeof buffer, &transferred, 5000), kHidDeviceNotConnected);
    EXPECT_EQ(transferred, 0u);
    HidClose(device);
  }

  // An interface frame cut short, and an open the relay refuses.
  FakeRelay relay([](Peer& peer, const std::vector<std::uint8_t>& request) {
    if (request[0] == kRelayInfo) {
      // Keeps the 4-byte head and 8 payload bytes, and rewrites the head to length 8. The frame is
      // then well formed but holds an incomplete record.
      std::vector<std::uint8_t> cut = EncodeInterface(VendorInterface());
      cut.resize(4 + 8);
      cut[0] = 8;
      cut[1] = cut[2] = cut[3] = 0;
      peer.Send(cut);
    }
  });
  HidInterfaceInfo info;
  EXPECT_EQ(HidGetInterfaceInfo(kVendorPath, &info), kHidGenFailure);
  HidDevice* device = nullptr;
  // The open's info request gets only the cut record, and any other request gets no answer before
  // the connection closes, so the open fails and device stays null.
  EXPECT_NE(HidOpen(kVendorPath, kHidAccessRead, &device), kHidSuccess);
  EXPECT_EQ(device, nullptr);
}

TEST(HidRelay, ArrivalsAndRemovalsComeInOrderUntilTheMonitorGoes) {
  FakeRelay relay([](Peer& peer, const std::vector<std::uint8_t>& request) {
    // A monitor's first frame is a Watch request.
    ASSERT_EQ(request[0], kRelayWatch);
    peer.Send(FrameWriter(kRelayArrival).Text(kVendorPath).Frame());
    peer.Send(FrameWriter(kRelayRemoval).Text(kVendorPath).Frame());
    peer.Receive();  // until the monitor goes
  });
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::pair<HotplugEvent, std::string>> events;
  auto monitor = HotplugMonitor::Start([&](HotplugEvent event, const std::string& node) {
    std::lock_guard hold(lock);
    events.emplace_back(event, node);
    changed.notify_all();
  });
  ASSERT_TRUE(monitor);
  {
    std::unique_lock hold(lock);
    // Waits up to 30 s for both events.
    ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(30), [&] { return events.size() == 2; }));
  }
  EXPECT_EQ(events[0], std::pair(HotplugEvent::Arrival, kVendorPath));
  EXPECT_EQ(events[1], std::pair(HotplugEvent::Removal, kVendorPath));
  monitor.reset();  // returns although the relay keeps the connection open
}

TEST(HidRelay, WithoutARelayAnsweringNothingIsFoundAndNothingHangs) {
  _putenv_s(kRelayVariable, "1");  // a port nobody listens on
  EXPECT_TRUE(HidEnumerate().empty());
  HidInterfaceInfo info;
  EXPECT_NE(HidGetInterfaceInfo(kVendorPath, &info), kHidSuccess);
  HidDevice* device = nullptr;
  EXPECT_NE(HidOpen(kVendorPath, kHidAccessRead, &device), kHidSuccess);
  // When no relay answers, no monitor starts.
  EXPECT_EQ(HotplugMonitor::Start([](HotplugEvent, const std::string&) {}), nullptr);
  _putenv_s(kRelayVariable, "");
}

}  // namespace
