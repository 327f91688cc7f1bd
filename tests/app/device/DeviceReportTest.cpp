// SPDX-License-Identifier: GPL-3.0-or-later
// Status reports into device status and key and link events.

#include "device/DeviceEvents.h"
#include "device/DeviceReport.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Report = std::array<uint8_t, 16>;

// Lays out a 16-byte status report: id 0x0A in byte 0, the link flag in byte 1, key bits in byte
// 3, the signed deltas as raw bytes in 6 and 7, and the model id in byte 8; every other byte stays
// zero. A dx of -128 goes in as byte 0x80.
Report StatusReport(bool linked, uint8_t keys, int8_t dx = 0, int8_t dy = 0, uint8_t model = 2) {
  Report r{};
  r[0] = 0x0A;
  r[1] = linked ? 0x01 : 0x00;
  r[3] = keys;
  r[6] = static_cast<uint8_t>(dx);
  r[7] = static_cast<uint8_t>(dy);
  r[8] = model;
  return r;
}

// Key bits of byte 3. The expectations below show their press events as codes 2, 3, 4 and 5 in
// this order, with code 1 for a change of the link flag.
constexpr uint8_t M1 = 0x10, M2 = 0x20, M3 = 0x40, G = 0x80;

// Copies the decoder's fixed array of codes, up to count, into a vector so that whole sequences
// can be compared at once.
std::vector<int> Decode(const Report& r, int style = 2, int length = 16) {
  StatusReportEvents events = DecodeStatusReport(r.data(), length, style);
  return {events.codes, events.codes + events.count};
}

// The decoder remembers the previous report, so each test first feeds an all-zero one (model 0
// too) to start from the same state.
class DeviceReportTest : public ::testing::Test {
 protected:
  // Every test starts from the state after program start: all zero.
  void SetUp() override { Decode(StatusReport(false, 0, 0, 0, 0)); }
};

// Each step is judged against the state the earlier steps of its case left, with style allowed to
// differ from step to step.
TEST_F(DeviceReportTest, SequencesOfReports) {
  struct Step {
    Report report;
    int style;
    std::vector<int> events;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"held key raises once, release raises nothing, a new press raises again",
       {{StatusReport(true, M1), 2, {1, 2}},
        {StatusReport(true, M1), 2, {}},
        {StatusReport(true, M1, 5, 5), 2, {}},
        {StatusReport(true, 0), 2, {}},
        {StatusReport(true, M1), 2, {2}}}},
      {"link edges both ways",
       {{StatusReport(true, 0), 2, {1}}, {StatusReport(true, 0), 2, {}}, {StatusReport(false, 0), 2, {1}}}},
      {"all keys at once go out in code order",
       {{StatusReport(true, M1 | M2 | M3 | G), 1, {1, 2, 3, 4, 5}}}},
      {"style 1: media key 2 with motion raises nothing, the gesture key still does",
       {{StatusReport(false, M2 | G, 3, 0), 1, {5}}, {StatusReport(false, 0), 1, {}},
        {StatusReport(false, M2, 0, -1), 1, {}}, {StatusReport(false, M2), 1, {}}}},
      {"style 1: media key 2 without motion raises",
       {{StatusReport(false, M2), 1, {3}}}},
      {"style 2: the gesture key with motion raises nothing, media key 2 still does",
       {{StatusReport(false, M2 | G, 0, 7), 2, {3}}}},
      {"style 3: the gesture key with motion raises nothing; held on, it does not raise later",
       {{StatusReport(false, G, -4, 0), 3, {}}, {StatusReport(false, G), 3, {}}}},
      {"style 3: the gesture key without motion raises",
       {{StatusReport(false, G), 3, {5}}}},
  };
  for (const Case& c : cases) {
    // Resets between cases; without it one case's held keys or link flag would hide the next
    // case's first edges.
    SetUp();
    int n = 0;
    for (const Step& step : c.steps) EXPECT_EQ(Decode(step.report, step.style), step.events) << c.name << ", step " << n++;
  }
}

TEST_F(DeviceReportTest, StoresEveryValueOfTheReport) {
  // Byte 6 holds 0x80 here, so the expected -128 shows the delta is read as signed, and 127 shows
  // the other end of the range.
  Decode(StatusReport(true, M3 | G, -128, 127, 3));
  EXPECT_TRUE(DeviceStatus.bLinked);
  EXPECT_FALSE(DeviceStatus.bMediaKey1);
  EXPECT_FALSE(DeviceStatus.bMediaKey2);
  EXPECT_TRUE(DeviceStatus.bMediaKey3);
  EXPECT_TRUE(DeviceStatus.bGestureKey);
  EXPECT_EQ(DeviceStatus.nDeltaX, -128) << "sign-extended";
  EXPECT_EQ(DeviceStatus.nDeltaY, 127);
  EXPECT_EQ(DeviceStatus.nModelId, 3);
}

// The first report sets known values; the wrong id, the 15-byte length and the null pointer must
// each raise nothing and leave those values as they were.
TEST_F(DeviceReportTest, OtherReportsChangeNothing) {
  Decode(StatusReport(true, M1, 1, 1, 1));
  Report wrongId = StatusReport(false, 0, 9, 9, 3);
  wrongId[0] = 0x05;
  EXPECT_EQ(Decode(wrongId), std::vector<int>{});
  EXPECT_EQ(Decode(StatusReport(false, 0, 9, 9, 3), 2, 15), std::vector<int>{});
  EXPECT_EQ(DecodeStatusReport(nullptr, 16, 2).count, 0);
  EXPECT_TRUE(DeviceStatus.bLinked);
  EXPECT_TRUE(DeviceStatus.bMediaKey1);
  EXPECT_EQ(DeviceStatus.nDeltaX, 1);
  EXPECT_EQ(DeviceStatus.nModelId, 1);
}

TEST_F(DeviceReportTest, TheFirstReportAfterStartWithAKeyHeldRaisesItsPress) {
  EXPECT_EQ(Decode(StatusReport(false, M3)), std::vector<int>{4});
}

// The lambdas given to SetDeviceReportTarget capture nothing, so what they record is kept here.
std::vector<int> g_posted;
int g_statusChanges = 0;

TEST_F(DeviceReportTest, OnDeviceReportPostsEachEventAndAlwaysHandlesTheReport) {
  g_posted.clear();
  g_statusChanges = 0;
  const std::atomic<int> style{2};
  SetDeviceReportTarget([](int code) { g_posted.push_back(code); }, &style, [] { ++g_statusChanges; });
  Report r = StatusReport(true, M1);
  EXPECT_TRUE(OnDeviceReport(r.data(), 16));
  // A 3-byte report still counts as handled, yet adds no event: the posted codes stay 1 and 2 from
  // the first call.
  EXPECT_TRUE(OnDeviceReport(r.data(), 3));
  SetDeviceReportTarget(nullptr, &style, nullptr);
  EXPECT_TRUE(OnDeviceReport(StatusReport(false, 0).data(), 16)) << "without a poster events are dropped";
  EXPECT_EQ(g_posted, (std::vector<int>{1, 2}));
  // Only the first report changes the link flag while a watcher is set; the unlinked report comes
  // after the watcher is cleared.
  EXPECT_EQ(g_statusChanges, 1);
}

// The watcher hears of the link flag and the model id, the two values a waiting chooser reads,
// and of nothing else.
TEST_F(DeviceReportTest, AStatusChangeIsAChangedLinkFlagOrModelId) {
  struct Case {
    const char* what;
    Report report;
    int32_t length;
    bool changed;
  };
  // Rows run in order with no reset in between, so each result is measured against the row before
  // it. For example, "unlinked" goes from linked to unlinked with model 3 kept, and the final
  // 9-byte row is ignored despite carrying model 1.
  const Case cases[] = {
      {"linked", StatusReport(true, 0, 0, 0, 0), 16, true},
      {"the same again", StatusReport(true, 0, 0, 0, 0), 16, false},
      {"a model", StatusReport(true, 0, 0, 0, 3), 16, true},
      {"keys and motion only", StatusReport(true, M1 | M3, 5, -5, 3), 16, false},
      {"unlinked", StatusReport(false, 0, 0, 0, 3), 16, true},
      {"too short to count", StatusReport(true, 0, 0, 0, 1), 9, false},
  };
  for (const Case& c : cases) {
    const StatusReportEvents events = DecodeStatusReport(c.report.data(), c.length, 2);
    EXPECT_EQ(events.statusChanged, c.changed) << c.what;
  }
}

}  // namespace
