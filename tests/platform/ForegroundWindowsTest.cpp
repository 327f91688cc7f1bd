// SPDX-License-Identifier: GPL-3.0-or-later
// The program in front on Windows, under Wine against the real Win32 calls: file names compared
// as Windows compares them, the programs that have windows, and the first report of a monitor.

#include "platform/foreground.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace {

// Differences of case count as the same name, both for ASCII and for accented letters. A missing
// extension or another name counts as different, and two empty names count as the same.
TEST(ForegroundWindowsTest, ProgramNamesCompareWithoutCase) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool same;
  };
  const Case cases[] = {
      {L"soffice.bin", L"SOFFICE.BIN", true}, {L"POWERPNT.EXE", L"powerpnt.exe", true},
      {L"\u00c9cran.exe", L"\u00e9cran.exe", true}, {L"vlc.exe", L"vlc", false},
      {L"vlc.exe", L"mpv.exe", false},       {L"", L"", true},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::SameProgramName(c.a, c.b), c.same) << c.a << L" " << c.b;
}

// A shown top-level window of this program, for the time of a test.
class OwnWindow {
 public:
  // A second OwnWindow's RegisterClassW fails because the class already exists. CreateWindowExW
  // still finds the class by its name.
  OwnWindow() {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"VeltrioForegroundTest";
    RegisterClassW(&windowClass);
    // WS_VISIBLE shows the window at once, so the program has a shown window while the object
    // lives.
    m_window = CreateWindowExW(0, windowClass.lpszClassName, L"foreground test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                               200, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
  }
  // Destroying the window at the end of the scope ends the program's listing with it.
  ~OwnWindow() { DestroyWindow(m_window); }
  HWND Handle() const { return m_window; }

 private:
  HWND m_window = nullptr;
};

std::wstring OwnExecutableName() {
  wchar_t path[MAX_PATH] = {};
  // The path is cut at MAX_PATH characters.
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(path).filename().wstring();
}

TEST(ForegroundWindowsTest, ListsThisProgramWhileItHasAWindow) {
  OwnWindow window;
  ASSERT_NE(window.Handle(), nullptr);
  int found = 0;
  for (const platform::ProgramInFront& program : platform::ProgramsWithWindows()) {
    // Names are matched with SameProgramName, so a listed name that differs only in case still
    // counts.
    if (platform::SameProgramName(program.name, OwnExecutableName())) {
      ++found;
      EXPECT_FALSE(program.path.empty());
    }
  }
  // Several windows of this program must still give one entry.
  EXPECT_EQ(found, 1) << "listed once";
}

TEST(ForegroundWindowsTest, AMonitorTellsOfTheProgramInFrontWhenItStarts) {
  EXPECT_TRUE(platform::CanTellForegroundProgram());
  std::mutex lock;
  std::condition_variable told;
  int reports = 0;
  // Every report is counted under the lock and wakes the waiting test.
  auto monitor = platform::ForegroundMonitor::Start([&](const platform::ProgramInFront&) {
    std::lock_guard guard(lock);
    ++reports;
    told.notify_all();
  });
  ASSERT_NE(monitor, nullptr);
  std::unique_lock guard(lock);
  // The first report arrives without any change of the window in front, within 10 s.
  EXPECT_TRUE(told.wait_for(guard, std::chrono::seconds(10), [&] { return reports > 0; }));
  // The lock is released before the next calls, so a report arriving meanwhile can still take it.
  guard.unlock();
  // While one monitor lives, a second Start gives null.
  EXPECT_EQ(platform::ForegroundMonitor::Start([](const platform::ProgramInFront&) {}), nullptr)
      << "one monitor at a time";
  // Once the first monitor is destroyed, a new one may start.
  monitor.reset();
  EXPECT_NE(platform::ForegroundMonitor::Start([](const platform::ProgramInFront&) {}), nullptr)
      << "another once it has gone";
}

}  // namespace
