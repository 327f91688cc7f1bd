// SPDX-License-Identifier: GPL-3.0-or-later
// The program in front on X11: the root window's _NET_ACTIVE_WINDOW, followed through its
// property changes on an xcb connection of our own (xcb answers an error per request, so a
// window that goes while we read it is no concern of the process-wide Xlib error handler).

#include "platform/foreground.h"

#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/log.h"
#include "platform/utf.h"
#include "posix_linux.h"

namespace platform {

namespace {

constexpr const char* kCategory = category::kForeground;

bool IsWaylandSession() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  const char* type = std::getenv("XDG_SESSION_TYPE");
  return (display && *display) || (type && std::string_view(type) == "wayland");
}

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

// The executable of a local process, or the empty path when it cannot be read.
std::filesystem::path ExecutableOf(uint32_t pid) {
  std::error_code error;
  std::string path = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string();
  constexpr std::string_view kDeleted = " (deleted)";  // replaced on disk since it started
  if (path.size() > kDeleted.size() && path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  return error ? std::filesystem::path() : std::filesystem::path(path);
}

// One connection to the X display and the atoms the monitor reads.
class Display {
 public:
  ~Display() {
    if (m_connection) xcb_disconnect(m_connection);
  }

  bool Open() {
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection)) return false;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    m_activeWindow = Atom("_NET_ACTIVE_WINDOW");
    m_clientList = Atom("_NET_CLIENT_LIST");
    m_pid = Atom("_NET_WM_PID");
    m_hostName = HostName();
    return m_activeWindow != XCB_ATOM_NONE;
  }

  xcb_connection_t* Connection() const { return m_connection; }
  xcb_window_t Root() const { return m_root; }
  xcb_atom_t ActiveWindowAtom() const { return m_activeWindow; }

  xcb_window_t ActiveWindow() {
    const std::string value = Property(m_root, m_activeWindow, XCB_ATOM_WINDOW, 1);
    return value.size() == 4 ? Word(value, 0) : xcb_window_t(XCB_WINDOW_NONE);
  }

  std::vector<xcb_window_t> ClientWindows() {
    const std::string value = Property(m_root, m_clientList, XCB_ATOM_WINDOW, 4096);
    std::vector<xcb_window_t> windows;
    for (size_t at = 0; at + 4 <= value.size(); at += 4) windows.push_back(Word(value, at));
    return windows;
  }

  // The window's program: its process's executable when the window names a process of this
  // machine that we may read, otherwise the instance name of its class.
  ProgramInFront ProgramOf(xcb_window_t window) {
    if (window == XCB_WINDOW_NONE) return {};
    const std::string pid = Property(window, m_pid, XCB_ATOM_CARDINAL, 1);
    if (pid.size() == 4 && IsLocal(window)) {
      const std::filesystem::path exe = ExecutableOf(Word(pid, 0));
      if (!exe.empty()) return {FromPath(exe.filename()), FromPath(exe)};
    }
    const std::string windowClass = Property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
    return {FromUtf8(windowClass.substr(0, windowClass.find('\0'))), {}};
  }

 private:
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
  }

  // The property's bytes, or nothing when the window or the property is missing or of
  // another type; `words` is the most it reads, in 32-bit units.
  std::string Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t words) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, words), nullptr);
    std::string value;
    if (reply && reply->type == type) {
      value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                   size_t(xcb_get_property_value_length(reply)));
    }
    std::free(reply);
    return value;
  }

  // A process id means something here only when the window's client runs on this machine.
  bool IsLocal(xcb_window_t window) {
    const std::string machine = Property(window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 64);
    return machine.empty() || machine.substr(0, machine.find('\0')) == m_hostName;
  }

  static uint32_t Word(const std::string& bytes, size_t at) {
    uint32_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    return word;
  }

  xcb_connection_t* m_connection = nullptr;
  xcb_window_t m_root = XCB_WINDOW_NONE;
  xcb_atom_t m_activeWindow = XCB_ATOM_NONE;
  xcb_atom_t m_clientList = XCB_ATOM_NONE;
  xcb_atom_t m_pid = XCB_ATOM_NONE;
  std::string m_hostName;
};

class X11ForegroundMonitor final : public ForegroundMonitor {
 public:
  explicit X11ForegroundMonitor(Callback callback) : m_callback(std::move(callback)) {}
  ~X11ForegroundMonitor() override { m_thread.Stop(); }

  bool Begin() {
    if (!m_display.Open()) {
      LogWarning(kCategory, "the program in front cannot be told: no X display");
      return false;
    }
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_display.Connection(), m_display.Root(), XCB_CW_EVENT_MASK, &events);
    xcb_flush(m_display.Connection());
    if (!m_thread.Start([this](int stopFd) { Run(stopFd); })) {
      LogWarning(kCategory, posix::Failure("eventfd"));
      return false;
    }
    return true;
  }

 private:
  void Run(int stopFd) {
    Report();
    xcb_connection_t* connection = m_display.Connection();
    for (;;) {
      bool changed = false;
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        changed = IsActiveWindowChange(event) || changed;
        std::free(event);
      }
      if (xcb_connection_has_error(connection)) return LogWarning(kCategory, "lost the X display");
      if (changed) {
        Report();
        continue;  // its replies may have queued further events
      }
      pollfd fds[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {stopFd, POLLIN, 0}};
      if (posix::RetryOnInterrupt([&] { return ::poll(fds, 2, -1); }) < 0)
        return LogWarning(kCategory, posix::Failure("poll"));
      if (fds[1].revents) return;
    }
  }

  bool IsActiveWindowChange(const xcb_generic_event_t* event) const {
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    return property->window == m_display.Root() && property->atom == m_display.ActiveWindowAtom();
  }

  // Tells the callback of the program in front, unless it is the one it was last told of.
  void Report() {
    ProgramInFront program = m_display.ProgramOf(m_display.ActiveWindow());
    if (m_told && program == m_last) return;
    m_told = true;
    m_last = program;
    m_callback(program);
  }

  Callback m_callback;
  Display m_display;
  ProgramInFront m_last;
  bool m_told = false;
  posix::MonitorThread m_thread;
};

}  // namespace

bool CanTellForegroundProgram() {
  if (IsWaylandSession()) return false;
  Display display;
  return display.Open();
}

bool SameProgramName(std::wstring_view a, std::wstring_view b) { return a == b; }

std::vector<ProgramInFront> ProgramsWithWindows() {
  Display display;
  if (IsWaylandSession() || !display.Open()) return {};
  std::vector<ProgramInFront> programs;
  for (xcb_window_t window : display.ClientWindows()) {
    ProgramInFront program = display.ProgramOf(window);
    if (!program.name.empty()) programs.push_back(std::move(program));
  }
  std::sort(programs.begin(), programs.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  programs.erase(std::unique(programs.begin(), programs.end(),
                             [](const auto& a, const auto& b) { return a.name == b.name; }),
                 programs.end());
  return programs;
}

std::unique_ptr<ForegroundMonitor> ForegroundMonitor::Start(Callback callback) {
  if (IsWaylandSession()) {
    LogWarning(kCategory, "the program in front cannot be told in a Wayland session");
    return nullptr;
  }
  auto monitor = std::make_unique<X11ForegroundMonitor>(std::move(callback));
  if (!monitor->Begin()) return nullptr;
  return monitor;
}

}  // namespace platform
