// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program in front: which program owns the window that has the focus, told when it changes.
//
// A program is named by its executable's file name ("soffice.bin"); SameProgramName says when
// two names are the same program: case-insensitively on Windows, exactly elsewhere.
//
// X11: the root window's _NET_ACTIVE_WINDOW (kept by the window manager), followed through its
// property changes on a connection and thread of the monitor's own. A window's program is the
// executable of its _NET_WM_PID (/proc/PID/exe); a window that names no process, or whose
// process cannot be read (another machine's, another user's), is named by the instance part of
// its WM_CLASS. Without a window manager that keeps _NET_ACTIVE_WINDOW nothing is reported.
// Windows: the foreground event (SetWinEventHook, EVENT_SYSTEM_FOREGROUND) on a thread of the
// monitor's own, and QueryFullProcessImageNameW of the window's process; the event hook has no
// context of its own, so one monitor runs at a time (Start gives nullptr while another runs).
// Wayland sessions do not tell a client which window is in front: CanTellForegroundProgram is
// false there, and Start gives nullptr.
//
// Driven by the system's events: the monitor's thread sleeps while nothing changes.
// Thread: the callback runs on the monitor's own thread; the other functions on any thread.
// Failure: nullptr, false or an empty list, with the reason logged under "veltrio.foreground".

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ProgramInFront {
  std::wstring name;  // the executable's file name, or the window's class instance name
  std::wstring path;  // the executable's full path; empty when only the class name is known

  bool operator==(const ProgramInFront&) const = default;
};

// Whether this session can tell the program in front (an X11 display, or Windows).
bool CanTellForegroundProgram();

// Whether two executable file names name the same program.
bool SameProgramName(std::wstring_view a, std::wstring_view b);

// The programs that have windows on the desktop now, each once, sorted by name; for choosing
// a program to give a rule to.
std::vector<ProgramInFront> ProgramsWithWindows();

class ForegroundMonitor {
 public:
  // Called with the program in front once at the start and then whenever another program's
  // window comes to the front; a name that is empty means no window has the focus, or its
  // program could not be named.
  using Callback = std::function<void(const ProgramInFront& program)>;

  // Starts watching; nullptr (and a logged line) when the session cannot tell.
  static std::unique_ptr<ForegroundMonitor> Start(Callback callback);

  // Stops and joins the thread: no callback runs once this returns. Not from the callback.
  virtual ~ForegroundMonitor() = default;

 protected:
  ForegroundMonitor() = default;
  ForegroundMonitor(const ForegroundMonitor&) = delete;
  ForegroundMonitor& operator=(const ForegroundMonitor&) = delete;
};

}  // namespace platform
