// SPDX-License-Identifier: GPL-3.0-or-later
// The exported device interface against the simulated remote, as the device link uses it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <thread>

#include "DevbridgeTestSupport.h"
#include "remotesim/RemoteSim.h"

namespace {

using namespace devtest;
using remotesim::RemoteSim;

// A 16-byte report with only its first four bytes set; its first byte equals the report id 0x0A
// that the tests pass to MakeReport and to the finders, and the heartbeat tests compare what the
// simulated remote received against it byte for byte.
const std::uint8_t kHeartbeat[16] = {0x0A, 0x02, 0x5A, 0x01};

// Deleter for the smart pointer: the device is ended through its own Release call rather than
// delete, so reset() or the end of the fixture releases it that way.
struct Release {
  void operator()(CMyDllMouseDevice* device) const { device->Release(); }
};
using Device = std::unique_ptr<CMyDllMouseDevice, Release>;

// Each test gets a fresh simulated remote, recording sink and device; only the report store
// reached through Reports() outlives a test, which is why SetUp clears it.
class MyDllMouseDevice : public testing::Test {
 protected:
  void SetUp() override {
    // Cleared before the device is created, so no report from an earlier test can be counted by
    // this one.
    Reports().Clear();
    device.reset(CMyDllMouseDevice::Create());
    ASSERT_TRUE(device);
    // Set before any Connect, so every report the reader delivers is recorded from the first one
    // on.
    device->SetReportCallback(&RecordReport);
  }

  // What the device link does: find the vendor collection by its capabilities, then open it.
  bool Connect() {
    // The finder fills this buffer only on a match; on a failed search it is left as it was, as
    // the capability test checks.
    wchar_t path[devbridge::kPathCapacity] = {};
    // The eight numbers are matched against the capabilities of each collection; a failed search
    // returns false without trying to open anything.
    if (!device->FindByOutputCaps(0x25A7, 0x0134, 0xFF01, 0x0000, 16, 16, 1, 0x0A, path)) return false;
    device->OpenByPath(path, &sink);
    // OpenByPath's status is not used here; IsOpen is the single test of success.
    return device->IsOpen();
  }

  // Plugged from construction, as the tests that connect without calling Plug rely on.
  RemoteSim sim;
  RecordingSink sink;
  // Declared last, so it is destroyed first: the device is released before the sink it may notify
  // and before the simulated remote it reads.
  Device device;
};

TEST_F(MyDllMouseDevice, StartsClosed) {
  EXPECT_FALSE(device->IsOpen());
  EXPECT_EQ(device->GetDeviceHandle(), nullptr);
  EXPECT_EQ(device->GetNotifyWindow(), nullptr);
}

// The prefixed builds add one byte in front, so a 254-byte payload builds 255 bytes and 255 fails;
// the raw build adds none and fails only at 256; an empty payload still builds the one prefix
// byte.
TEST_F(MyDllMouseDevice, BuildOperationsKeepToTheirLimits) {
  struct Case {
    const char* name;
    int operation;  // 0 MakeReport, 1 MakeReportNoId, 2 MakeRawReport
    std::uint32_t length;
    devbridge::Status status;
    std::uint32_t built;
  } cases[] = {
      {"report of 254 bytes", 0, 254, 0, 255},  {"report of 255 bytes", 0, 255, 1382, 0},
      {"no-id report of 254", 1, 254, 0, 255},  {"no-id report of 255", 1, 255, 1382, 0},
      {"raw report of 255", 2, 255, 0, 255},    {"raw report of 256", 2, 256, 1382, 0},
      {"empty report", 0, 0, 0, 1},
  };
  std::uint8_t data[300];
  // Each byte holds its own index, so a copy that is shifted or cut short fails the memcmp below.
  for (std::size_t i = 0; i < sizeof data; ++i) data[i] = std::uint8_t(i);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportBuffer buffer;
    // Filled with 0xEE so that a failing build which writes anything at all is caught by the
    // checks below.
    std::memset(&buffer, 0xEE, sizeof buffer);
    const devbridge::Status status = c.operation == 0   ? device->MakeReport(data, c.length, &buffer, 0x0A)
                                     : c.operation == 1 ? device->MakeReportNoId(data, c.length, &buffer)
                                                        : device->MakeRawReport(data, c.length, &buffer);
    EXPECT_EQ(status, c.status);
    // A refused build must leave both the length and the first data byte at the fill value.
    if (status != 0) {
      EXPECT_EQ(buffer.length, 0xEEEEEEEEu);  // untouched
      EXPECT_EQ(buffer.data[0], 0xEE);
      continue;
    }
    EXPECT_EQ(buffer.length, c.built);
    // For the two prefixed builds the payload starts after the first byte: a 254-byte MakeReport
    // gives data[0] = 0x0A, data[1..254] = the payload and a length of 255.
    const std::uint8_t* payload = buffer.data + (c.operation == 2 ? 0 : 1);
    if (c.operation != 2) {
      // MakeReport writes the id it was given; MakeReportNoId writes zero in its place.
      EXPECT_EQ(buffer.data[0], c.operation == 0 ? 0x0A : 0x00);
    }
    EXPECT_EQ(std::memcmp(payload, data, c.length), 0);
  }
}

TEST_F(MyDllMouseDevice, FindsTheVendorCollectionByItsCapabilities) {
  // A receiver with the same ids but without the vendor collection comes first in order.
  sim.Unplug();
  // The returned index is used below to check that the finder did not pick this receiver's path.
  const int other = sim.AddDevice(remotesim::ExtraDevice::RemoteWithoutVendor);
  sim.AddDevice(remotesim::ExtraDevice::OtherMouse);
  wchar_t path[devbridge::kPathCapacity] = L"untouched";
  // With the remote unplugged neither added device matches, and the path buffer must keep its
  // text.
  EXPECT_FALSE(device->FindByOutputCaps(0x25A7, 0x0134, 0xFF01, 0x0000, 16, 16, 1, 0x0A, path));
  EXPECT_STREQ(path, L"untouched");
  sim.Plug();
  ASSERT_TRUE(device->FindByOutputCaps(0x25A7, 0x0134, 0xFF01, 0x0000, 16, 16, 1, 0x0A, path));
  // Compared as wide strings, so the whole path must match and not only a prefix.
  EXPECT_EQ(path, Wide(sim.VendorPath()));
  EXPECT_NE(path, Wide(sim.ExtraDevicePath(other)));
  // A null path is accepted; the call then only reports whether a match exists.
  EXPECT_TRUE(device->FindByOutputCaps(0x25A7, 0x0134, 0xFF01, 0x0000, 16, 16, 1, 0x0A, nullptr));
  // Arguments are compared as 16-bit values.
  EXPECT_TRUE(device->FindByOutputCaps(0x125A7, 0x10134, 0x1FF01, 0x10000, 0x10010, 0x10010, 0x10001, 0x0A, nullptr));
  // Changing the count, the report id or the vendor id each makes the search fail.
  EXPECT_FALSE(device->FindByOutputCaps(0x25A7, 0x0134, 0xFF01, 0x0000, 16, 16, 2, 0x0A, nullptr));
  EXPECT_FALSE(device->FindByOutputCaps(0x25A7, 0x0134, 0xFF01, 0x0000, 16, 16, 1, 0x0B, nullptr));
  EXPECT_FALSE(device->FindByOutputCaps(0x1234, 0x0134, 0xFF01, 0x0000, 16, 16, 1, 0x0A, path));
  // The other receiver's output-only collection is found by its feature-less shape too.
  EXPECT_FALSE(device->FindByFeatureCaps(0x25A7, 0x0134, 0xFF01, 0x0000, 16, 16, 0, 0x0A, nullptr));
}

// Only complete 16-byte reports of the vendor collection reach the callback: the short one, the
// over-long one and the consumer report of the same node are all dropped.
TEST_F(MyDllMouseDevice, DeliversOnlyFullStatusReportsOfItsCollection) {
  ASSERT_TRUE(Connect());
  EXPECT_NE(device->GetDeviceHandle(), nullptr);
  EXPECT_EQ(device->GetNotifyWindow(), &sink);
  sim.SendReport({0x0A, 0x01});                          // short
  sim.SendReport(std::vector<std::uint8_t>(17, 0x0A));   // longer than declared
  sim.SendConsumer(0x00E9);                              // the other collection of the node
  sim.Press(remotesim::Key::Media1);
  // The three rejected reports were sent before the press, so if any had been delivered the first
  // item would not have 16 bytes.
  ASSERT_TRUE(Reports().WaitFor(1));
  const auto report = Reports().Items().front();
  ASSERT_EQ(report.size(), 16u);
  EXPECT_EQ(report[0], 0x0A);
  EXPECT_EQ(report[3], 0x10);
  EXPECT_EQ(report[8], 1);
  sim.Move(-5, 7);
  ASSERT_TRUE(Reports().WaitFor(2));
  // Byte 6 carries the first argument of Move as a signed byte.
  EXPECT_EQ(std::int8_t(Reports().Items()[1][6]), -5);
  // Exactly two reports: nothing else arrived alongside the press and the move.
  EXPECT_EQ(Reports().Size(), 2u);
}

TEST_F(MyDllMouseDevice, HeartbeatReachesTheRemote) {
  ASSERT_TRUE(Connect());
  std::uint32_t written = 0;
  // The 100 is the timeout; a written count of 16 means the whole report went out.
  EXPECT_EQ(device->WriteReport(kHeartbeat, 16, &written, nullptr, 100), 0);
  EXPECT_EQ(written, 16u);
  // A null written pointer is allowed, and the report is still sent.
  EXPECT_EQ(device->WriteReport(kHeartbeat, 16, nullptr, nullptr, 100), 0);
  ASSERT_TRUE(sim.WaitForReports(2, 3s));
  EXPECT_EQ(sim.ReceivedReports()[0], std::vector<std::uint8_t>(kHeartbeat, kHeartbeat + 16));
}

// A heartbeat may be set while the device is closed, but the reader sends it only between an open
// and a close, and a zero length turns it off.
TEST_F(MyDllMouseDevice, TheReaderWritesTheHeartbeatOnlyWhileOpen) {
  std::uint8_t tooLong[256] = {};
  // 256 bytes is refused with kStatusDataTooLong, while 16 bytes at 50 are accepted.
  EXPECT_EQ(device->SetHeartbeat(tooLong, 256, 50), devbridge::kStatusDataTooLong);
  EXPECT_EQ(device->SetHeartbeat(kHeartbeat, 16, 50), 0);
  sim.ClearReceived();
  // 150 ms spans three 50-ms periods, so a beat sent before the open would show up here.
  std::this_thread::sleep_for(150ms);
  EXPECT_TRUE(sim.ReceivedReports().empty()) << "none before the open";
  ASSERT_TRUE(Connect());
  // At least three beats must arrive within ten seconds of opening, each identical to kHeartbeat.
  ASSERT_TRUE(sim.WaitForReports(3, 10s));
  for (const auto& report : sim.ReceivedReports())
    EXPECT_EQ(report, std::vector<std::uint8_t>(kHeartbeat, kHeartbeat + 16));
  sim.Press(remotesim::Key::Media1);  // reports and beats share the reader's wait
  ASSERT_TRUE(Reports().WaitFor(1));
  device->Close();
  sim.ClearReceived();
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(sim.ReceivedReports().empty()) << "none after the close";
  // A null report with length 0 turns the heartbeat off, so the reopen below must send nothing.
  EXPECT_EQ(device->SetHeartbeat(nullptr, 0, 0), 0);
  ASSERT_TRUE(Connect());
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(sim.ReceivedReports().empty()) << "turned off";
}

// The reader tells the window of a lost device once, by itself; with a heartbeat each failed
// beat tells it again, as a failed write always does, until the owner closes the device.
TEST_F(MyDllMouseDevice, AReaderThatFindsTheDeviceGoneTellsTheWindow) {
  // Both rounds share one device and simulated remote, so the second round plugs the remote back
  // in before connecting.
  for (const bool beating : {false, true}) {
    SCOPED_TRACE(beating ? "with a heartbeat" : "without");
    // A length of 0 means no heartbeat; 20 is the period used in the beating round.
    device->SetHeartbeat(kHeartbeat, beating ? 16 : 0, 20);
    if (!sim.IsPlugged()) sim.Plug();
    ASSERT_TRUE(Connect());
    // Cleared after connecting, so only the notices caused by the unplug are counted.
    sink.events.Clear();
    sim.Unplug();
    auto lostNotices = [&] {
      const auto events = sink.events.Items();
      // A lost-device notice is the event pair {0, 0}.
      return std::count(events.begin(), events.end(), std::pair<std::uintptr_t, std::intptr_t>{0, 0});
    };
    // Polls for up to three seconds (300 × 10 ms) until enough notices have arrived; the extra 100
    // ms below lets a surplus notice in the round without a heartbeat show up.
    for (int i = 0; i < 300 && lostNotices() < (beating ? 3 : 1); ++i) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(100ms);
    if (beating) EXPECT_GE(lostNotices(), 3);
    else EXPECT_EQ(lostNotices(), 1);
    // The owner's handling of the removal closes the device; Close is called as well so the next
    // round starts from Connect.
    device->OnDeviceChange(devbridge::kDeviceRemoveComplete, 0);
    EXPECT_FALSE(device->IsOpen());
    device->Close();
  }
}

TEST_F(MyDllMouseDevice, ReadReportWaitsForItsTimeOut) {
  ASSERT_TRUE(Connect());
  std::uint8_t buffer[16];
  // Starts at 99 to prove the timeout path writes 0 to it.
  std::uint32_t read = 99;
  // Nothing is pending, so the read returns kStatusTimeout after 30 ms.
  EXPECT_EQ(device->ReadReport(buffer, 16, &read, nullptr, 30), devbridge::kStatusTimeout);
  EXPECT_EQ(read, 0u);
  sim.Press(remotesim::Key::Gesture);
  // The press is already pending, so this read returns well within its 2000-ms limit with a full
  // report.
  EXPECT_EQ(device->ReadReport(buffer, 16, &read, nullptr, 2000), 0);
  EXPECT_EQ(read, 16u);
  EXPECT_EQ(buffer[3], 0x80);
}

// A failed open still stores the sink as the notify window and registers it for device changes, so
// the unplug below reaches it as a remove-complete event.
TEST_F(MyDllMouseDevice, UnopenablePathStillRemembersAndRegistersTheWindow) {
  EXPECT_NE(device->OpenByPath(L"/nonexistent/hidraw7", &sink), 0);
  EXPECT_FALSE(device->IsOpen());
  EXPECT_EQ(device->GetNotifyWindow(), &sink);
  sim.Unplug();
  ASSERT_TRUE(sink.events.WaitFor(1));
  EXPECT_EQ(sink.events.Items()[0].first, devbridge::kDeviceRemoveComplete);
}

TEST_F(MyDllMouseDevice, WriteToARemovedDeviceTellsTheWindowFirst) {
  ASSERT_TRUE(Connect());
  sim.Unplug();
  // The result is not checked; waiting only gives both nodes time to report their removal before
  // the events are cleared.
  sink.events.WaitFor(2);  // the removal notifications of both nodes
  sink.events.Clear();
  // The write fails with kStatusNotConnected, and the device tells the window about the loss as it
  // does so.
  EXPECT_EQ(device->WriteReport(kHeartbeat, 16, nullptr, nullptr, 100), devbridge::kStatusNotConnected);
  const auto events = sink.events.Items();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0], (std::pair<std::uintptr_t, std::intptr_t>{0, 0}));
}

TEST_F(MyDllMouseDevice, ReplugReopensTheSameCollection) {
  ASSERT_TRUE(Connect());
  sim.Unplug();
  // The removal closes the device but keeps the notify window; OnDeviceChange returns 1 for both
  // events here.
  EXPECT_EQ(device->OnDeviceChange(devbridge::kDeviceRemoveComplete, 0), 1);
  EXPECT_FALSE(device->IsOpen());
  EXPECT_EQ(device->GetNotifyWindow(), &sink);
  sim.Plug();
  // The arrival reopens the same collection, which the Media2 report below proves.
  EXPECT_EQ(device->OnDeviceChange(devbridge::kDeviceArrival, 0), 1);
  ASSERT_TRUE(device->IsOpen());
  sim.Press(remotesim::Key::Media2);
  ASSERT_TRUE(Reports().WaitFor(1));
  EXPECT_EQ(Reports().Items()[0][3], 0x20);
}

// Unplug and replug both happen before any notification; the arrival must drop the old, still-open
// handle and open the new node, or no report would arrive.
TEST_F(MyDllMouseDevice, ReplugBetweenTwoNotificationsDropsTheDeadHandle) {
  ASSERT_TRUE(Connect());
  sim.Unplug();
  sim.Plug();
  // The notifications come late: the old handle is still open but its device is gone.
  std::this_thread::sleep_for(50ms);
  device->OnDeviceChange(devbridge::kDeviceArrival, 0);
  ASSERT_TRUE(device->IsOpen());
  sim.Press(remotesim::Key::Media3);
  ASSERT_TRUE(Reports().WaitFor(1));
  EXPECT_EQ(Reports().Items()[0][3], 0x40);
}

TEST_F(MyDllMouseDevice, OpenByIdCountsInterfacesWithTheIds) {
  // Index 0 is the mouse interface, 1 the vendor collection, 2 the consumer collection.
  EXPECT_EQ(device->OpenById(0x25A7, 0x0134, &sink, 1), 0);
  // Index 1 counts from 0 over the interfaces with these ids; index 3 lies past the three listed
  // above, so it gives kStatusNotFound.
  ASSERT_TRUE(device->IsOpen());
  sim.Press(remotesim::Key::Media1);
  ASSERT_TRUE(Reports().WaitFor(1));
  EXPECT_EQ(Reports().Items()[0].size(), 16u);
  device->Close();
  EXPECT_EQ(device->OpenById(0x25A7, 0x0134, &sink, 3), devbridge::kStatusNotFound);
  EXPECT_FALSE(device->IsOpen());
}

// Close clears the handle and the notify window, but the report callback set in SetUp still
// delivers after the reconnect.
TEST_F(MyDllMouseDevice, CloseKeepsTheCallbackAndForgetsTheWindow) {
  ASSERT_TRUE(Connect());
  device->Close();
  EXPECT_FALSE(device->IsOpen());
  EXPECT_EQ(device->GetNotifyWindow(), nullptr);
  EXPECT_EQ(device->GetDeviceHandle(), nullptr);
  ASSERT_TRUE(Connect());
  sim.Press(remotesim::Key::Media1);
  EXPECT_TRUE(Reports().WaitFor(1));
}

TEST_F(MyDllMouseDevice, ReleaseOfAnOpenDeviceStopsTheReader) {
  ASSERT_TRUE(Connect());
  // A second registration for the same sink is refused.
  EXPECT_TRUE(device->RegisterDeviceNotify(&sink));
  EXPECT_FALSE(device->RegisterDeviceNotify(&sink));
  // Two connections to the vendor node: the device's main handle and the reader thread's.
  EXPECT_EQ(sim.VendorConnections(), 2u);  // the main handle and the reader's
  // Releasing an open device stops its reader: the press below produces no report.
  device.reset();
  sim.Press(remotesim::Key::Media1);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Reports().Size(), 0u);
  sim.Unplug();  // no registration is left to call the sink
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(sink.events.Size(), 0u);
}

}  // namespace
