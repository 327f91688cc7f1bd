// SPDX-License-Identifier: GPL-3.0-or-later
// The hidraw backend and the hotplug monitor against a device root served by the simulated remote.

#include <gtest/gtest.h>

#include <linux/input.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "HexFixture.h"
#include "platform/hid.h"
#include "platform/hotplug.h"
#include "remotesim/RemoteSim.h"

namespace {

using namespace platform;
using remotesim::RemoteSim;

// Holds HidOpen's result in status and calls HidClose at the end of the scope, whether or not the
// open succeeded.
struct Open {
  HidDevice* device = nullptr;
  HidStatus status;
  Open(const std::string& path, unsigned access) { status = HidOpen(path, access, &device); }
  ~Open() { HidClose(device); }
};

// With the extra mouse added, there are four interfaces: hidraw0, the two collections of hidraw1
// as "#col01" and "#col02", and hidraw2. They are listed by node number, then by collection.
TEST(HidLinux, EnumeratesInterfacesInNodeThenCollectionOrder) {
  RemoteSim sim;
  sim.AddDevice(remotesim::ExtraDevice::OtherMouse);
  const std::string dev = sim.Root() + "/dev/";
  EXPECT_EQ(HidEnumerate(), (std::vector<std::string>{dev + "hidraw0", dev + "hidraw1#col01", dev + "hidraw1#col02",
                                                      dev + "hidraw2"}));
  HidInterfaceInfo info;
  // The expected numbers are those the simulator serves for its vendor interface.
  ASSERT_EQ(HidGetInterfaceInfo(sim.VendorPath(), &info), kHidSuccess);
  EXPECT_EQ(info.attributes.VendorID, 0x25A7);
  EXPECT_EQ(info.attributes.ProductID, 0x0134);
  EXPECT_EQ(info.attributes.VersionNumber, 0x0102);
  EXPECT_EQ(info.collection.caps.UsagePage, 0xFF01);
  EXPECT_EQ(info.collection.caps.InputReportByteLength, 16);
  // hidraw2 is the added mouse, which has a vendor id of its own.
  ASSERT_EQ(HidGetInterfaceInfo(dev + "hidraw2", &info), kHidSuccess);
  EXPECT_EQ(info.attributes.VendorID, 0x1209);
}

TEST(HidLinux, PathsThatNameNoInterfaceAreNotFound) {
  RemoteSim sim;
  HidInterfaceInfo info;
  const std::string dev = sim.Root() + "/dev/";
  // None of these paths names an interface. They are: a node with collections but no suffix, a
  // suffix on hidraw0, a third collection, an absent node, a collection number that is not a
  // number, a node that is not hidraw, and an empty path.
  for (const std::string& path : {dev + "hidraw1", dev + "hidraw0#col01", dev + "hidraw1#col03", dev + "hidraw9",
                                 dev + "hidraw1#colx1", dev + "mouse0", std::string()})
    EXPECT_EQ(HidGetInterfaceInfo(path, &info), kHidFileNotFound) << path;
}

TEST(HidLinux, ServedDescriptorsMatchTheGoldenFiles) {
  const std::string fixtures = VELTRIO_HID_FIXTURES;
  // The simulator's descriptors are compared byte for byte with the hex files under
  // VELTRIO_HID_FIXTURES.
  EXPECT_EQ(remotesim::VendorInterfaceDescriptor(), hidtest::LoadHexFile(fixtures + "/remote_vendor.hex"));
  EXPECT_EQ(remotesim::MouseInterfaceDescriptor(), hidtest::LoadHexFile(fixtures + "/remote_mouse.hex"));
  EXPECT_EQ(remotesim::RemoteWithoutVendorDescriptor(), hidtest::LoadHexFile(fixtures + "/remote_novendor.hex"));
}

TEST(HidLinux, ReadGivesOnlyThisCollectionsReports) {
  RemoteSim sim;
  Open vendor(sim.VendorPath(), kHidAccessRead | kHidAccessWrite);
  Open consumer(sim.ConsumerPath(), kHidAccessRead);
  ASSERT_EQ(vendor.status, kHidSuccess);
  ASSERT_EQ(consumer.status, kHidSuccess);
  // A consumer report and a vendor key press are both sent; each open collection must read only
  // its own report.
  sim.SendConsumer(0x00E9);
  sim.Press(remotesim::Key::Media1);
  std::uint8_t buffer[64];
  std::size_t count = 0;
  ASSERT_EQ(HidRead(vendor.device, buffer, sizeof buffer, &count, 1000), kHidSuccess);
  // 16 is the vendor collection's InputReportByteLength, seen in the first test.
  ASSERT_EQ(count, 16u);
  EXPECT_EQ(buffer[0], 0x0A);
  EXPECT_EQ(buffer[3], 0x10);
  ASSERT_EQ(HidRead(consumer.device, buffer, sizeof buffer, &count, 1000), kHidSuccess);
  // Report id 3, then the usage 0x00E9 low byte first.
  EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + count), (std::vector<std::uint8_t>{3, 0xE9, 0}));
  // Nothing else is pending, so a 50 ms wait ends in a time-out.
  EXPECT_EQ(HidRead(consumer.device, buffer, sizeof buffer, &count, 50), kHidTimeout);
}

TEST(HidLinux, ReportsWithoutIdsGetIdZeroInFront) {
  RemoteSim sim;
  Open mouse(sim.MousePath(), kHidAccessRead);
  ASSERT_EQ(mouse.status, kHidSuccess);
  sim.Move(5, -3);
  std::uint8_t buffer[8];
  std::size_t count = 0;
  ASSERT_EQ(HidRead(mouse.device, buffer, sizeof buffer, &count, 1000), kHidSuccess);
  // The mouse report has no id, so a 0 comes first. Then come the buttons, 5, and -3 as 0xFD in
  // two's complement.
  EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + count), (std::vector<std::uint8_t>{0, 0, 5, 0xFD, 0}));
}

TEST(HidLinux, ReadAndWriteRefuseWhatWindowsRefuses) {
  RemoteSim sim;
  Open vendor(sim.VendorPath(), kHidAccessRead | kHidAccessWrite);
  Open readOnly(sim.VendorPath(), kHidAccessRead);
  std::uint8_t buffer[16] = {0x0A};
  std::size_t count = 7;
  // A 15-byte buffer is shorter than the 16-byte report, so the read is refused and count is reset
  // from 7 to 0.
  EXPECT_EQ(HidRead(vendor.device, buffer, 15, &count, 10), kHidInvalidUserBuffer);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(HidWrite(vendor.device, buffer, 15, &count, 10), kHidInvalidUserBuffer);
  // A handle opened only for reading may not write.
  EXPECT_EQ(HidWrite(readOnly.device, buffer, 16, &count, 10), kHidAccessDenied);
  // A report longer than the collection declares is cut and flagged, never passed as whole.
  sim.SendReport(std::vector<std::uint8_t>(20, 0x0A));
  std::uint8_t big[16];
  EXPECT_EQ(HidRead(vendor.device, big, sizeof big, &count, 1000), kHidMoreData);
  // Only the declared 16 bytes are given.
  EXPECT_EQ(count, 16u);
}

TEST(HidLinux, WriteReachesTheDeviceAndInputReportIsAnswered) {
  RemoteSim sim;
  Open vendor(sim.VendorPath(), kHidAccessRead | kHidAccessWrite);
  // The remaining twelve bytes of the heartbeat are zero.
  const std::uint8_t heartbeat[16] = {0x0A, 0x02, 0x5A, 0x01};
  std::size_t count = 0;
  ASSERT_EQ(HidWrite(vendor.device, heartbeat, 16, &count, 100), kHidSuccess);
  EXPECT_EQ(count, 16u);
  ASSERT_TRUE(sim.WaitForReports(1, std::chrono::seconds(2)));
  EXPECT_EQ(sim.ReceivedReports()[0], std::vector<std::uint8_t>(heartbeat, heartbeat + 16));

  // The model set here comes back at byte 8 of the input report. Report id 0x0A in the first byte
  // chooses the report, and an unknown id such as 0x07 is not answered with success.
  sim.SetModel(3);
  std::uint8_t state[16] = {0x0A};
  ASSERT_EQ(HidGetInputReport(vendor.device, state, sizeof state, &count), kHidSuccess);
  EXPECT_EQ(count, 16u);
  EXPECT_EQ(state[8], 3);
  std::uint8_t unknown[16] = {0x07};
  EXPECT_NE(HidGetInputReport(vendor.device, unknown, sizeof unknown, &count), kHidSuccess);
}

// A connection that another thread of the simulator took off the node's backlog (counting
// connections, sending a status report) is served all the same: what the host writes on it
// arrives. The simulator's own thread may still be asleep in its wait when that happens.
TEST(HidLinux, AConnectionAcceptedWhileTheSimulatorWaitsIsServed) {
  RemoteSim sim;
  const std::uint8_t heartbeat[16] = {0x0A, 0x02, 0x5A, 0x01};
  // A thousand rounds give the race between the two accepting threads many chances to happen.
  for (int round = 0; round < 1000; ++round) {
    // Clearing first makes WaitForReports(1) count only this round's write.
    sim.ClearReceived();
    // Opening inside the loop connects anew each round and closes at the round's end.
    Open vendor(sim.VendorPath(), kHidAccessRead | kHidAccessWrite);
    ASSERT_GE(sim.VendorConnections(), 1u);  // accepted here, not by the simulator's thread
    std::size_t count = 0;
    ASSERT_EQ(HidWrite(vendor.device, heartbeat, 16, &count, 100), kHidSuccess);
    ASSERT_TRUE(sim.WaitForReports(1, std::chrono::seconds(10))) << "round " << round;
  }
}

TEST(HidLinux, UnplugEndsReadsAndWrites) {
  RemoteSim sim;
  Open vendor(sim.VendorPath(), kHidAccessRead | kHidAccessWrite);
  ASSERT_EQ(vendor.status, kHidSuccess);
  std::uint8_t buffer[16] = {0x0A};
  std::size_t count = 0;
  HidStatus readStatus = kHidSuccess;
  // The reader waits up to 5 s; the 50 ms sleep lets it start waiting before the unplug.
  std::thread reader([&] { readStatus = HidRead(vendor.device, buffer, sizeof buffer, &count, 5000); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  sim.Unplug();
  reader.join();
  EXPECT_EQ(readStatus, kHidDeviceNotConnected);
  const std::uint8_t heartbeat[16] = {0x0A};
  EXPECT_EQ(HidWrite(vendor.device, heartbeat, 16, &count, 100), kHidDeviceNotConnected);
  HidDevice* gone = nullptr;
  // After the unplug the node is gone, so an open finds nothing and leaves gone null.
  EXPECT_EQ(HidOpen(sim.Root() + "/dev/hidraw1#col01", kHidAccessRead, &gone), kHidFileNotFound);
  EXPECT_EQ(gone, nullptr);
}

TEST(HidLinux, CancelEndsAWaitingRead) {
  RemoteSim sim;
  Open vendor(sim.VendorPath(), kHidAccessRead);
  std::uint8_t buffer[16];
  std::size_t count = 0;
  HidStatus status = kHidSuccess;
  std::thread reader([&] { status = HidRead(vendor.device, buffer, sizeof buffer, &count, 10000); });
  // The read may wait 10 s; cancelling after 30 ms must end it long before that.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  HidCancelRead(vendor.device);
  reader.join();
  EXPECT_EQ(status, kHidOperationAborted);
}

TEST(HidLinux, MoveEmitsRelativeEventsOnTheEventNode) {
  RemoteSim sim;
  // The simulator's event node is a Unix seqpacket socket, so each recv gives exactly one
  // input_event.
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, sim.MouseEventNode().c_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  sim.Move(4, -2);
  input_event events[3];
  // Move(4, -2) gives three events: REL_X, REL_Y and a SYN that ends the group.
  for (input_event& event : events) ASSERT_EQ(::recv(fd, &event, sizeof event, 0), ssize_t(sizeof event));
  ::close(fd);
  EXPECT_EQ(events[0].type, EV_REL);
  EXPECT_EQ(events[0].code, REL_X);
  EXPECT_EQ(events[0].value, 4);
  EXPECT_EQ(events[1].code, REL_Y);
  EXPECT_EQ(events[1].value, -2);
  EXPECT_EQ(events[2].type, EV_SYN);
}

TEST(Hotplug, ReportsArrivalAndRemovalOfEachNode) {
  // The simulator starts unplugged, so the monitor runs before any node exists and sees the
  // arrivals.
  RemoteSim sim(RemoteSim::Options{.root = {}, .plugged = false, .setEnvironment = true});
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<HotplugEvent, std::string>> events;
  auto monitor = HotplugMonitor::Start([&](HotplugEvent event, const std::string& node) {
    std::lock_guard lock(mutex);
    events.emplace_back(event, node);
    changed.notify_all();
  });
  ASSERT_TRUE(monitor);
  auto waitFor = [&](std::size_t n) {
    std::unique_lock lock(mutex);
    // Waits up to 2 s for at least n events.
    return changed.wait_for(lock, std::chrono::seconds(2), [&] { return events.size() >= n; });
  };
  sim.Plug();
  // Plugging gives two HID nodes, hidraw0 and hidraw1, so two arrivals.
  ASSERT_TRUE(waitFor(2));
  sim.Unplug();
  ASSERT_TRUE(waitFor(4));
  // The monitor is destroyed before the comparison, so no callback touches events while they are
  // compared.
  monitor.reset();
  const std::string dev = sim.Root() + "/dev/";
  std::vector<std::pair<HotplugEvent, std::string>> expected = {
      {HotplugEvent::Arrival, dev + "hidraw0"}, {HotplugEvent::Arrival, dev + "hidraw1"},
      {HotplugEvent::Removal, dev + "hidraw0"}, {HotplugEvent::Removal, dev + "hidraw1"}};
  EXPECT_EQ(events, expected);  // the evdev node and the hidden staging names are not HID arrivals
}

}  // namespace
