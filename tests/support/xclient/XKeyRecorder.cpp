// SPDX-License-Identifier: GPL-3.0-or-later
#include "XKeyRecorder.h"
#include "XWait.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cerrno>

namespace testsupport {

// Closes the display only when Open connected one; the server then drops the window with the
// connection.
XKeyRecorder::~XKeyRecorder() {
  if (m_display) XCloseDisplay(m_display);
}

// Maps a 200x200 window and waits up to 10 seconds for FocusIn. Focus is asked for only after
// MapNotify, because X refuses to focus an unmapped window, and the mapped flag makes sure it is
// asked for once.
bool XKeyRecorder::Open(const std::string& display) {
  m_display = XOpenDisplay(display.c_str());
  if (!m_display) {
    m_error = "cannot open display " + display;
    return false;
  }
  int screen = DefaultScreen(m_display);
  m_window = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), 0, 0, 200, 200, 0,
                                 BlackPixel(m_display, screen), WhitePixel(m_display, screen));
  // StructureNotifyMask delivers the MapNotify and FocusChangeMask the FocusIn that the loop below
  // waits for.
  XSelectInput(m_display, m_window, KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask);
  // The naming properties are set before mapping, so they are already on the window when it first
  // shows.
  NameTheProgram();
  XMapRaised(m_display, m_window);
  XFlush(m_display);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool mapped = false;
  while (!m_focused && std::chrono::steady_clock::now() < deadline) {
    while (XPending(m_display)) {
      XEvent event;
      XNextEvent(m_display, &event);
      if (event.type == MapNotify && !mapped) {
        mapped = true;
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        XFlush(m_display);
      } else if (event.type == FocusIn) {
        m_focused = true;
      }
    }
    // Sleeps at most 50 ms per round, so the deadline is checked at least that often.
    if (!m_focused) WaitForXEvents(m_display, std::chrono::milliseconds(50));
  }
  if (!m_focused) m_error = "the window did not get the focus";
  return m_focused;
}

void XKeyRecorder::NameTheProgram() {
  XClassHint hint;
  // WM_CLASS gets the running program's short file name as its instance, as the header describes.
  hint.res_name = program_invocation_short_name;
  hint.res_class = const_cast<char*>("XKeyRecorder");
  XSetClassHint(m_display, m_window, &hint);
  // Format 32 property data is handed to Xlib as an array of long, so the pid is held in a long.
  const long pid = getpid();
  XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  // The zeroed buffer and the size minus one keep a terminating NUL even when gethostname
  // truncates.
  char host[256] = {};
  char* hostName = host;
  XTextProperty machine;
  if (gethostname(host, sizeof host - 1) == 0 && XStringListToTextProperty(&hostName, 1, &machine)) {
    XSetWMClientMachine(m_display, m_window, &machine);
    XFree(machine.value);
  }
}

bool XKeyRecorder::RemoveFromKeymap(const std::string& keysym) {
  KeySym sym = XStringToKeysym(keysym.c_str());
  if (sym == NoSymbol) return false;
  int first = 0, last = 0, perCode = 0;
  XDisplayKeycodes(m_display, &first, &last);
  // Fetches every key code's row at once; the row of a code starts at (code - first) * perCode,
  // e.g. first 8, perCode 4: code 10 starts at index 8.
  KeySym* map = XGetKeyboardMapping(m_display, static_cast<KeyCode>(first), last - first + 1, &perCode);
  for (int code = first; code <= last; ++code) {
    KeySym* syms = map + static_cast<ptrdiff_t>(code - first) * perCode;
    bool changed = false;
    for (int i = 0; i < perCode; ++i) {
      if (syms[i] == sym) {
        syms[i] = NoSymbol;
        changed = true;
      }
    }
    // Writes back only the rows that lost the keysym, one key code per call.
    if (changed) XChangeKeyboardMapping(m_display, code, perCode, syms, 1);
  }
  XFree(map);
  // Syncs so the server has the new keymap before this returns.
  XSync(m_display, False);
  return true;
}

bool XKeyRecorder::KeymapHas(const std::string& keysym) {
  KeySym sym = XStringToKeysym(keysym.c_str());
  int first = 0, last = 0, perCode = 0;
  XDisplayKeycodes(m_display, &first, &last);
  KeySym* map = XGetKeyboardMapping(m_display, static_cast<KeyCode>(first), last - first + 1, &perCode);
  bool found = false;
  // An unknown name gives NoSymbol, which never counts as found, so the result is false.
  for (int i = 0; i < (last - first + 1) * perCode; ++i) found = found || (sym != NoSymbol && map[i] == sym);
  XFree(map);
  return found;
}

bool XKeyRecorder::Pump(std::chrono::milliseconds timeout) {
  if (!WaitForXEvents(m_display, timeout)) return false;
  while (XPending(m_display)) {
    XEvent event;
    XNextEvent(m_display, &event);
    if (event.type == MappingNotify) {
      // Injectors bind missing keysyms to free key codes; look them up in the new keymap.
      XRefreshKeyboardMapping(&event.xmapping);
    } else if (event.type == KeyPress || event.type == KeyRelease) {
      // Index 0 is the unshifted symbol, so Shift+k records "k".
      KeySym sym = XLookupKeysym(&event.xkey, 0);
      const char* name = sym == NoSymbol ? nullptr : XKeysymToString(sym);
      // A key code without a symbol is recorded as "keycode N".
      m_keys.push_back({event.type == KeyPress, name ? name : "keycode " + std::to_string(event.xkey.keycode)});
    }
  }
  return true;
}

std::vector<RecordedKey> XKeyRecorder::Take(size_t count, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (m_keys.size() < count) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Stops at the deadline even with fewer than `count` keys, so callers may get a short batch.
    if (left.count() <= 0) break;
    Pump(left);
  }
  // Events beyond `count` that are already here belong to this batch too.
  Pump(std::chrono::milliseconds(0));
  std::vector<RecordedKey> keys;
  // Swapping leaves m_keys empty for the next batch.
  keys.swap(m_keys);
  return keys;
}

}  // namespace testsupport
