// SPDX-License-Identifier: GPL-3.0-or-later
// The program in front on Windows: the foreground event, delivered to a thread of the monitor's
// own through its message loop, and the image name of the foreground window's process.

#include "platform/foreground.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "platform/log.h"
#include "platform/utf.h"
#include "win32_windows.h"

namespace platform {

namespace {

constexpr const char* kCategory = category::kForeground;

// Gives an empty ProgramInFront when there is no window, no process id, no process that opens with
// limited query rights, or no readable image path; otherwise the image's file name and its full
// path.
ProgramInFront ProgramOf(HWND window) {
  DWORD pid = 0;
  if (!window || !GetWindowThreadProcessId(window, &pid) || pid == 0) return {};
  win32::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return {};
  // On success `size` holds the characters written, without the terminator, so the string below
  // takes exactly the path.
  wchar_t path[32768];
  DWORD size = DWORD(std::size(path));
  if (!QueryFullProcessImageNameW(process.get(), 0, path, &size)) return {};
  const std::filesystem::path exe(std::wstring(path, size));
  return {exe.filename().wstring(), exe.wstring()};
}

class WindowsForegroundMonitor;

// The event hook's procedure has no context of its own: it reaches the one running monitor.
std::mutex g_monitorLock;
// Set only by Begin and cleared only by the destructor, so at most one monitor is registered at a
// time.
WindowsForegroundMonitor* g_monitor = nullptr;

class WindowsForegroundMonitor final : public ForegroundMonitor {
 public:
  explicit WindowsForegroundMonitor(Callback callback) : m_callback(std::move(callback)) {}

  // Clearing under g_monitorLock means a running OnForeground either finishes its Report first or
  // finds no monitor afterwards; only this monitor's own registration is cleared, so a monitor
  // whose Begin failed leaves the registered one alone.
  ~WindowsForegroundMonitor() override {
    m_thread.Stop();
    std::lock_guard lock(g_monitorLock);
    if (g_monitor == this) g_monitor = nullptr;
  }

  // Registers this monitor before the thread starts; when Start fails, ForegroundMonitor::Start
  // destroys the monitor and its destructor removes the registration.
  bool Begin() {
    {
      std::lock_guard lock(g_monitorLock);
      if (g_monitor) {
        LogWarning(kCategory, "the program in front is already watched");
        return false;
      }
      g_monitor = this;
    }
    // The thread's window handles none of its own messages.
    auto ignore = [](HWND, UINT, WPARAM, LPARAM) { return false; };
    auto hook = [this](HWND) {
      // Installed from the monitor's thread: an out-of-context hook delivers its events through
      // the message loop of the thread that set it, and events of this process are skipped.
      m_hook = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr, &OnForeground, 0, 0,
                               WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
      if (!m_hook) return LogWarning(kCategory, win32::Failure("SetWinEventHook")), false;
      // Reports the window in front at once, so the callback hears of the current program without
      // waiting for a change.
      Report(GetForegroundWindow());
      return true;
    };
    auto unhook = [this](HWND) { UnhookWinEvent(m_hook); };
    return m_thread.Start(kCategory, ignore, hook, unhook);
  }

 private:
  // Report, and so the callback, runs with g_monitorLock held: a callback that starts or destroys
  // a monitor would lock the same mutex again and deadlock.
  static void CALLBACK OnForeground(HWINEVENTHOOK, DWORD, HWND window, LONG, LONG, DWORD, DWORD) {
    std::lock_guard lock(g_monitorLock);
    if (g_monitor) g_monitor->Report(window);
  }

  void Report(HWND window) {
    ProgramInFront program = ProgramOf(window);
    // Windows of one program in turn report once; m_told lets the first report through even when
    // it is empty.
    if (m_told && program == m_last) return;
    m_told = true;
    m_last = program;
    m_callback(program);
  }

  Callback m_callback;
  HWINEVENTHOOK m_hook = nullptr;
  ProgramInFront m_last;
  bool m_told = false;
  win32::MessageWindowThread m_thread;
};

// Keeps only visible windows without an owner, and only those whose program could be read;
// returning TRUE lets the enumeration go on.
BOOL CALLBACK CollectProgram(HWND window, LPARAM programs) {
  if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER)) return TRUE;
  ProgramInFront program = ProgramOf(window);
  if (!program.name.empty()) reinterpret_cast<std::vector<ProgramInFront>*>(programs)->push_back(program);
  return TRUE;
}

}  // namespace

bool CanTellForegroundProgram() { return true; }

bool SameProgramName(std::wstring_view a, std::wstring_view b) {
  // Ordinal comparison ignoring case, so NOTEPAD.EXE and notepad.exe match.
  return CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) == CSTR_EQUAL;
}

std::vector<ProgramInFront> ProgramsWithWindows() {
  std::vector<ProgramInFront> programs;
  EnumWindows(&CollectProgram, reinterpret_cast<LPARAM>(&programs));
  auto byName = [](const auto& a, const auto& b) {
    return CompareStringOrdinal(a.name.data(), int(a.name.size()), b.name.data(), int(b.name.size()), TRUE) ==
           CSTR_LESS_THAN;
  };
  // Sorting by name ignoring case puts entries of one program side by side, so unique keeps the
  // first of each: three windows of one program give one entry.
  std::sort(programs.begin(), programs.end(), byName);
  programs.erase(std::unique(programs.begin(), programs.end(),
                             [](const auto& a, const auto& b) { return SameProgramName(a.name, b.name); }),
                 programs.end());
  return programs;
}

// Gives nullptr when a monitor is already running or its thread cannot start.
std::unique_ptr<ForegroundMonitor> ForegroundMonitor::Start(Callback callback) {
  auto monitor = std::make_unique<WindowsForegroundMonitor>(std::move(callback));
  if (!monitor->Begin()) return nullptr;
  return monitor;
}

}  // namespace platform
