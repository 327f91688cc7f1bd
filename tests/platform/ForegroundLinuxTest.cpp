// SPDX-License-Identifier: GPL-3.0-or-later
// The program in front on X11, against a real window manager (openbox, which keeps
// _NET_ACTIVE_WINDOW) on an Xvfb of the test's own: windows named by their process, by their
// class when they name no process of this machine, the programs that have windows, and the
// Wayland session that cannot tell.

#include "platform/foreground.h"

#include "PrivateXServer.h"
#include "ServerRequired.h"
#include "platform/utf.h"

// After GoogleTest, whose names Xlib's macros would clash with.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <cstring>
#include <thread>
#include <vector>

// Passed to openbox, which then sees the DISPLAY that SetUp sets.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// The file name of the test's own executable, read through /proc/self/exe. This is the name
// expected for a window that names this process.
std::wstring OwnExecutableName() { return platform::FromPath(std::filesystem::read_symlink("/proc/self/exe").filename()); }

class ForegroundLinuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The macro gets an empty text when the server started, and the server's error otherwise. The
    // lines after it point DISPLAY at this server and remove the Wayland variables, so the code
    // under test sees an X11 session.
    VELTRIO_NEED_SERVER(m_server.Start("800x600x24") ? "" : m_server.Error());
    ::setenv("DISPLAY", m_server.Display().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("XDG_SESSION_TYPE");
    m_x = XOpenDisplay(m_server.Display().c_str());
    ASSERT_NE(m_x, nullptr);
    // openbox runs its start-up command once it manages windows.
    char folder[] = "/tmp/veltrio-foreground-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_ready = std::filesystem::path(folder) / "ready";
    // openbox runs this touch command once it manages windows, so the file's existence means it is
    // ready.
    const std::string startup = "touch " + m_ready.string();
    const char* argv[] = {"openbox", "--sm-disable", "--startup", startup.c_str(), nullptr};
    // posix_spawnp searches PATH for openbox.
    ASSERT_EQ(posix_spawnp(&m_openbox, "openbox", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    // WaitFor polls for up to 10 s.
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(m_ready); })) << "openbox did not start";
  }

  void TearDown() override {
    // The monitor goes first, while the X server and window manager it watches are still running.
    m_monitor.reset();
    if (m_x) XCloseDisplay(m_x);
    // The comma runs kill and then waitpid, only when openbox was started.
    if (m_openbox > 0) ::kill(m_openbox, SIGKILL), ::waitpid(m_openbox, nullptr, 0);
    // m_ready is empty when mkdtemp failed; otherwise its parent is the temporary folder.
    if (!m_ready.empty()) std::filesystem::remove_all(m_ready.parent_path());
  }

  // A mapped top-level window of class instance `instance`, naming `pid` on `machine` unless
  // pid is 0.
  Window MakeWindow(const char* instance, long pid, const char* machine = nullptr) {
    // A 100-by-100 window at the origin, with no border.
    const Window window = XCreateSimpleWindow(m_x, DefaultRootWindow(m_x), 0, 0, 100, 100, 0, 0, 0);
    // Every window has class "Test", so the instance name is what tells them apart when no process
    // is named.
    XClassHint hint{const_cast<char*>(instance), const_cast<char*>("Test")};
    XSetClassHint(m_x, window, &hint);
    if (pid != 0) {
      // Written as one 32-bit CARDINAL. Xlib takes format-32 data as an array of long, which is
      // why pid is a long.
      XChangeProperty(m_x, window, XInternAtom(m_x, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&pid), 1);
    }
    if (machine) {
      // When given, the machine is stored as WM_CLIENT_MACHINE, which says which host the pid
      // belongs to.
      XChangeProperty(m_x, window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(machine), int(std::strlen(machine)));
    }
    XMapWindow(m_x, window);
    // XSync makes sure the window exists and is mapped at the server before a caller activates it.
    XSync(m_x, False);
    return window;
  }

  // Asks the window manager to bring `window` to the front, as a task bar does.
  void Activate(Window window) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_x, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    // Source indication 2 marks the _NET_ACTIVE_WINDOW request as coming from a pager or task bar.
    event.xclient.data.l[0] = 2;
    // EWMH requires client messages to be sent to the root window with these masks, so that the
    // window manager receives them.
    XSendEvent(m_x, DefaultRootWindow(m_x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(m_x, False);
  }

  void StartMonitor() {
    // Records every report under m_lock and wakes WaitForProgram.
    m_monitor = platform::ForegroundMonitor::Start([this](const platform::ProgramInFront& program) {
      std::lock_guard lock(m_lock);
      m_told.push_back(program);
      m_changed.notify_all();
    });
    ASSERT_NE(m_monitor, nullptr);
  }

  // Waits until the monitor has told of `name` last; the program it told of then.
  std::optional<platform::ProgramInFront> WaitForProgram(const std::wstring& name) {
    std::unique_lock lock(m_lock);
    // Only the last report counts. A report of name followed by a report of another program does
    // not satisfy the wait; it waits up to 10 s.
    const bool told = m_changed.wait_for(lock, 10s, [&] { return !m_told.empty() && m_told.back().name == name; });
    return told ? std::optional(m_told.back()) : std::nullopt;
  }

  // The names reported so far, each quoted, for failure messages.
  std::string Told() {
    std::lock_guard lock(m_lock);
    std::string told;
    for (const auto& program : m_told) told += "\"" + platform::ToUtf8(program.name) + "\" ";
    return told;
  }

  template <class Condition>
  static bool WaitFor(Condition condition) {
    // Polls every 10 ms and gives up after 10 s.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  testsupport::PrivateXServer m_server;
  Display* m_x = nullptr;
  pid_t m_openbox = 0;
  std::filesystem::path m_ready;
  std::unique_ptr<platform::ForegroundMonitor> m_monitor;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<platform::ProgramInFront> m_told;
};

TEST_F(ForegroundLinuxTest, FollowsTheWindowInFrontToItsProgram) {
  char host[256] = {};
  // Passing one byte less than the buffer keeps the last byte zero, so host stays terminated even
  // if the name is cut.
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  struct Case {
    const char* what;
    Window window;
    std::wstring name;
    bool hasPath;
  };
  // This process on this host gives the executable's name with a path. No pid, a pid of another
  // machine, or a pid with no process all give the class instance with no path.
  const Case cases[] = {
      {"its process's executable", MakeWindow("ignored", getpid(), host), OwnExecutableName(), true},
      {"no process: its class", MakeWindow("slides", 0), L"slides", false},
      {"a process of another machine: its class", MakeWindow("remote-app", getpid(), "elsewhere.example"),
       L"remote-app", false},
      {"a process that is gone: its class", MakeWindow("gone", 999999999), L"gone", false},
  };
  StartMonitor();
  // A second round activates each window again after another window was in front, so each switch
  // must be reported anew.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      Activate(c.window);
      const auto program = WaitForProgram(c.name);
      ASSERT_TRUE(program) << c.what << ": told " << Told();
      EXPECT_EQ(!program->path.empty(), c.hasPath) << c.what;
    }
  }
}

TEST_F(ForegroundLinuxTest, ListsTheProgramsThatHaveWindowsOnce) {
  // Two "slides" windows must give one entry. The window with this process's pid is listed under
  // the executable's name, not as "unused". That gives three names.
  MakeWindow("slides", 0);
  MakeWindow("slides", 0);
  MakeWindow("browser", 0);
  MakeWindow("unused", getpid());
  std::vector<std::wstring> names;
  ASSERT_TRUE(WaitFor([&] {
    names.clear();
    for (const auto& program : platform::ProgramsWithWindows()) names.push_back(program.name);
    return names.size() == 3;
  })) << names.size() << " " << (names.empty() ? "" : platform::ToUtf8(names.front()));
  // The list is expected sorted by name, so the expected names are sorted too.
  std::vector<std::wstring> expected{L"browser", L"slides", OwnExecutableName()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

TEST_F(ForegroundLinuxTest, AWaylandSessionCannotTell) {
  // SetUp removed XDG_SESSION_TYPE, so this checks the X11 case.
  EXPECT_TRUE(platform::CanTellForegroundProgram());
  ::setenv("XDG_SESSION_TYPE", "wayland", 1);
  EXPECT_FALSE(platform::CanTellForegroundProgram());
  // In a Wayland session no monitor starts and no program is listed.
  EXPECT_EQ(platform::ForegroundMonitor::Start([](const platform::ProgramInFront&) {}), nullptr);
  EXPECT_TRUE(platform::ProgramsWithWindows().empty());
  ::unsetenv("XDG_SESSION_TYPE");
}

}  // namespace
