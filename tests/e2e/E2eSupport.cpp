// SPDX-License-Identifier: GPL-3.0-or-later
#include "E2eSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <chrono>
#include <thread>
#include <unistd.h>

// The process environment, copied into every started child before its own overrides are applied.
extern char** environ;

namespace e2e {

// Checks the condition before the deadline, so it is tried at least once even with a zero timeout;
// it sleeps 10 ms between tries and returns true as soon as the condition holds.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  while (true) {
    if (condition()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(10ms);
  }
}

// --- Child -------------------------------------------------------------------------------

std::unique_ptr<Child> Child::Start(const Options& options, std::string* error) {
  // The map keeps one value per name: the test's own environment is loaded first, then options.env
  // overrides it, and a nullopt value removes the name, as {"WAYLAND_DISPLAY", nullopt} does for
  // the tray.
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    size_t equals = text.find('=');
    // Entries without '=' are skipped.
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : options.env) {
    if (value) variables[name] = *value;
    else variables.erase(name);
  }
  // envText owns the strings that envp points into, so it must stay alive until posix_spawnp has
  // returned.
  std::vector<std::string> envText;
  for (const auto& [name, value] : variables) envText.push_back(name + "=" + value);
  std::vector<char*> envp, argv;
  for (std::string& text : envText) envp.push_back(text.data());
  envp.push_back(nullptr);
  // A copy, because argv needs non-const char pointers into strings that live through the spawn.
  std::vector<std::string> args = options.argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int input[2] = {-1, -1};
  // O_CLOEXEC keeps the write end out of the child; the dup2 onto descriptor 0 gives the child a
  // copy of the read end without that flag.
  if (options.pipeStdin && pipe2(input, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.pipeStdin) posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::string output = options.output.empty() ? "/dev/null" : options.output.string();
  // Output is appended to the named file, or to /dev/null, and descriptor 2 is then made a copy of
  // 1, so stderr goes to the same file.
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // The _np action is a glibc extension; the child changes directory before exec.
  if (!options.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
  // Its own process group, so that whatever it starts is not ended with the test's terminal.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child's own pid its process group id.
  posix_spawnattr_setpgroup(&attributes, 0);
  // Created before the spawn so that posix_spawnp writes the pid straight into it.
  std::unique_ptr<Child> child(new Child());
  int result = posix_spawnp(&child->m_pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The parent never reads the pipe, so its read end is closed whether or not the spawn succeeded.
  if (options.pipeStdin) close(input[0]);
  // posix_spawnp returns the error number itself rather than setting errno.
  if (result != 0) {
    if (options.pipeStdin) close(input[1]);
    *error = "cannot start " + options.argv[0] + ": " + std::strerror(result);
    return nullptr;
  }
  // Stays -1 when no pipe was asked for, which makes Write return false.
  child->m_stdin = input[1];
  return child;
}

Child::~Child() {
  // Kill reaps the child, so no zombie outlives the object.
  Kill();
  if (m_stdin >= 0) close(m_stdin);
}

// Once an exit has been seen, the status is cached and waitpid is not called again. An exit code
// is stored as is, and a signal as 128 plus its number (SIGKILL gives 137); a waitpid error stores
// -1.
bool Child::Running() {
  if (m_status) return false;
  int status = 0;
  pid_t done = waitpid(m_pid, &status, WNOHANG);
  if (done == 0) return true;
  if (done == m_pid) m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  else m_status = -1;
  return false;
}

// Returns nullopt if the child is still running when the timeout ends.
std::optional<int> Child::Wait(std::chrono::milliseconds timeout) {
  WaitUntil([this] { return !Running(); }, timeout);
  return m_status;
}

// Loops over partial writes and retries after EINTR; any other error, or a write of 0 bytes,
// returns false.
bool Child::Write(const std::string& text) {
  if (m_stdin < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(m_stdin, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void Child::CloseInput() {
  // Closing the write end gives the child end of file on its standard input.
  if (m_stdin >= 0) close(m_stdin);
  m_stdin = -1;
}

void Child::Kill() {
  if (!Running()) return;
  // The blocking waitpid after SIGKILL reaps the child, and the status is then recorded as 128 +
  // SIGKILL.
  kill(m_pid, SIGKILL);
  int status = 0;
  if (waitpid(m_pid, &status, 0) == m_pid) m_status = 128 + SIGKILL;
}

// --- Desktop -----------------------------------------------------------------------------

namespace {

// Reads the first item of the property; Xlib returns format-32 data as an array of longs, so one
// unsigned long is read. A missing property, a different format or a count other than 1 gives
// nullopt.
std::optional<unsigned long> CardinalProperty(::Display* x, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x, window, property, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data) !=
          Success ||
      !data) {
    return std::nullopt;
  }
  std::optional<unsigned long> value;
  if (count == 1 && format == 32) value = *reinterpret_cast<unsigned long*>(data);
  XFree(data);
  return value;
}

// Only one item is fetched; the returned type is None exactly when the window lacks the property.
bool HasProperty(::Display* x, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(x, window, property, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data);
  if (data) XFree(data);
  return type != None;
}

std::string Title(::Display* x, Window window) {
  char* name = nullptr;
  // A window without a name gives an empty string.
  if (!XFetchName(x, window, &name) || !name) return {};
  std::string title = name;
  XFree(name);
  return title;
}

// Windows vanish while we look; their errors are expected and harmless.
int IgnoreErrors(::Display*, XErrorEvent*) { return 0; }

// Depth-first, each window added before its children; a window that has vanished makes XQueryTree
// fail and cuts that branch short.
void Walk(::Display* x, Window window, std::vector<Window>* all) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, window, &root, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) {
    all->push_back(children[i]);
    Walk(x, children[i], all);
  }
  if (children) XFree(children);
}

// Returns 0 when the query fails, which ends the ancestor walks in ClickIn and HasFocus.
Window Parent(::Display* x, Window window) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, window, &root, &parent, &children, &count)) return 0;
  if (children) XFree(children);
  return parent;
}

}  // namespace

Desktop::~Desktop() {
  // The tray child is ended before the display connection is closed.
  m_tray.reset();
  if (m_x) XCloseDisplay(m_x);
}

bool Desktop::Start(const fs::path& logFolder, std::string* error) {
  // A 1280×800 screen at 24 bits, logging into the given folder.
  if (!m_server.Start("1280x800x24", (logFolder / "xvfb.log").string())) {
    *error = m_server.Error();
    return false;
  }
  m_name = m_server.Display();
  m_x = XOpenDisplay(m_name.c_str());
  if (!m_x) {
    *error = "cannot connect to " + m_name;
    return false;
  }
  // The handler is process-wide, so every later X error on this connection is ignored.
  XSetErrorHandler(IgnoreErrors);
  // Pongs come back to the root window.
  XSelectInput(m_x, DefaultRootWindow(m_x), SubstructureNotifyMask);

  Child::Options tray;
  tray.argv = {"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
               "--SetDockType", "true", "--expand", "false"};
  // DISPLAY points at this server, and WAYLAND_DISPLAY is removed so the tray uses X.
  tray.env = {{"DISPLAY", m_name}, {"WAYLAND_DISPLAY", std::nullopt}, {"NO_AT_BRIDGE", "1"}};
  tray.output = logFolder / "trayer.log";
  m_tray = Child::Start(tray, error);
  if (!m_tray) {
    *error += " (scripts/setup installs trayer)";
    return false;
  }
  // A tray host takes ownership of this selection for screen 0; until it has an owner, no tray
  // icon can embed.
  const Atom selection = XInternAtom(m_x, "_NET_SYSTEM_TRAY_S0", False);
  if (!WaitUntil([&] { return XGetSelectionOwner(m_x, selection) != None; }, 20s)) {
    *error = "the tray host did not take the tray; see " + tray.output.string();
    return false;
  }
  return true;
}

// Collects every window in the tree whose _NET_WM_PID equals the pid; a window without the
// property gives nullopt, which never compares equal.
std::vector<unsigned long> Desktop::WindowsOf(pid_t pid) {
  const Atom wmPid = XInternAtom(m_x, "_NET_WM_PID", False);
  std::vector<Window> all;
  Walk(m_x, DefaultRootWindow(m_x), &all);
  std::vector<unsigned long> mine;
  for (Window window : all) {
    if (CardinalProperty(m_x, window, wmPid) == static_cast<unsigned long>(pid)) mine.push_back(window);
  }
  return mine;
}

// Skips override-redirect windows, windows that are not direct children of the root, and windows
// without WM_CLASS, then picks the first one with the expected title and a width of 719.
unsigned long Desktop::MainWindow(pid_t pid) {
  const Atom wmClass = XInternAtom(m_x, "WM_CLASS", False);
  for (unsigned long window : WindowsOf(pid)) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_x, window, &attributes) || attributes.override_redirect) continue;
    // Qt's own helper windows (the client leader) carry no class.
    if (Parent(m_x, window) != DefaultRootWindow(m_x) || !HasProperty(m_x, window, wmClass)) continue;
    // The device chooser is titled "Veltrio" too; the main window is the one of 719 pixels.
    if (Title(m_x, window) == "Veltrio" && attributes.width == 719) return window;
  }
  return 0;
}

// A width of 0 accepts any width; otherwise the width must match exactly, and the window must be
// viewable with exactly this title.
unsigned long Desktop::ShownWindowTitled(pid_t pid, const std::string& title, int width) {
  const Atom wmState = XInternAtom(m_x, "WM_STATE", False);
  for (unsigned long window : WindowsOf(pid)) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_x, window, &attributes) || attributes.override_redirect) continue;
    // Top-level: on the root, or in the frame of a window manager, which marks the windows it
    // manages with WM_STATE.
    if (Parent(m_x, window) != DefaultRootWindow(m_x) && !HasProperty(m_x, window, wmState)) continue;
    if (width != 0 && attributes.width != width) continue;
    if (attributes.map_state == IsViewable && Title(m_x, window) == title) return window;
  }
  return 0;
}

// An embedded icon carries _XEMBED_INFO and has been moved off the root into the tray; only a
// viewable one is returned, and 0 when none is found.
unsigned long Desktop::EmbeddedTrayIcon(pid_t pid) {
  const Atom xembed = XInternAtom(m_x, "_XEMBED_INFO", False);
  for (unsigned long window : WindowsOf(pid)) {
    if (!HasProperty(m_x, window, xembed) || Parent(m_x, window) == DefaultRootWindow(m_x)) continue;
    if (Viewable(window)) return window;
  }
  return 0;
}

// The same test as EmbeddedTrayIcon, applied to every window in the tree rather than to one
// process's windows.
std::vector<unsigned long> Desktop::EmbeddedTrayIcons() {
  const Atom xembed = XInternAtom(m_x, "_XEMBED_INFO", False);
  std::vector<Window> all;
  Walk(m_x, DefaultRootWindow(m_x), &all);
  std::vector<unsigned long> icons;
  for (Window window : all) {
    if (HasProperty(m_x, window, xembed) && Parent(m_x, window) != DefaultRootWindow(m_x) && Viewable(window))
      icons.push_back(window);
  }
  return icons;
}

// Returns the first viewable override-redirect window of the process that is still a direct child
// of the root, or 0 if there is none.
unsigned long Desktop::ShownPopup(pid_t pid) {
  for (unsigned long window : WindowsOf(pid)) {
    XWindowAttributes attributes;
    // The embedded tray icon is override-redirect too, but no longer a child of the root.
    if (XGetWindowAttributes(m_x, window, &attributes) && attributes.override_redirect &&
        attributes.map_state == IsViewable && Parent(m_x, window) == DefaultRootWindow(m_x)) {
      return window;
    }
  }
  return 0;
}

// Flushes queued requests and waits until the server has handled them.
void Desktop::Sync() { XSync(m_x, False); }

// A window id of 0 is never viewable, and a window that has vanished fails the query.
bool Desktop::Viewable(unsigned long window) {
  XWindowAttributes attributes;
  return window && XGetWindowAttributes(m_x, window, &attributes) && attributes.map_state == IsViewable;
}

bool Desktop::Exists(unsigned long window) {
  XWindowAttributes attributes;
  return window && XGetWindowAttributes(m_x, window, &attributes);
}

// The size comes from the attributes, and the position is the window's origin translated into root
// coordinates; a failed query gives an empty Rect.
Rect Desktop::Geometry(unsigned long window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(m_x, window, &attributes)) return {};
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(m_x, window, DefaultRootWindow(m_x), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

// Reads one pixel of a viewable window, at window coordinates.
std::optional<Rgb> Desktop::Pixel(unsigned long window, int x, int y) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(m_x, window, &attributes) || attributes.map_state != IsViewable) return std::nullopt;
  XImage* image = XGetImage(m_x, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  const unsigned long value = XGetPixel(image, 0, 0);
  // Scales each channel to 0–255 through its mask: a mask of 0xFF00 gives shift 8 and mask 0xFF,
  // so a value of 0x7F00 becomes 127; a 5-bit channel at 31 becomes 255.
  auto channel = [value](unsigned long mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!(mask & 1)) mask >>= 1, ++shift;
    return static_cast<int>(((value >> shift) & mask) * 255 / mask);
  };
  Rgb rgb{channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask)};
  XDestroyImage(image);
  return rgb;
}

void Desktop::Click(int x, int y, int button) {
  // Screen -1 means the current screen; the motion is absolute, in root coordinates.
  XTestFakeMotionEvent(m_x, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(m_x, static_cast<unsigned>(button), True, CurrentTime);
  XTestFakeButtonEvent(m_x, static_cast<unsigned>(button), False, CurrentTime);
  XSync(m_x, False);
}

void Desktop::ClickAt(unsigned long window, int x, int y) {
  // x and y are offsets from the window's origin on the screen.
  const Rect frame = Geometry(window);
  Click(frame.x + x, frame.y + y);
}

// Retries for up to 20 s. The button is pressed only once the pointer lies inside the window (or
// one of its descendants) and the window has not moved since the pointer was placed.
bool Desktop::ClickIn(unsigned long window, int x, int y, int button) {
  const auto pointerIn = [&] {
    Window root = 0, child = DefaultRootWindow(m_x), deepest = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    // XQueryPointer sets child to 0 once no child window lies under the pointer, which ends the
    // descent.
    while (child != 0) {  // down to the innermost window under the pointer
      deepest = child;
      if (!XQueryPointer(m_x, deepest, &root, &child, &rootX, &rootY, &winX, &winY, &mask)) return false;
    }
    for (Window at = deepest; at != 0 && at != DefaultRootWindow(m_x); at = Parent(m_x, at))
      if (at == window) return true;
    return false;
  };
  // The deadline runs on the steady clock, so clock changes cannot shorten or stretch it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const Rect place = Geometry(window);
    // A width of 0 means the window cannot be queried yet; the loop waits 20 ms and tries again.
    if (place.width > 0) {
      XTestFakeMotionEvent(m_x, -1, place.x + x, place.y + y, CurrentTime);
      XSync(m_x, False);
      // The pointer is in the window and the window has not moved meanwhile: the press lands.
      if (pointerIn() && Geometry(window).x == place.x && Geometry(window).y == place.y) {
        XTestFakeButtonEvent(m_x, static_cast<unsigned>(button), True, CurrentTime);
        XTestFakeButtonEvent(m_x, static_cast<unsigned>(button), False, CurrentTime);
        XSync(m_x, False);
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool Desktop::HasFocus(unsigned long window) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(m_x, &focus, &revert);
  // The focus may rest on a descendant of the window, so the walk goes up through the parents;
  // PointerRoot, None and the root end it.
  for (Window at = focus; at != 0 && at != PointerRoot && at != DefaultRootWindow(m_x); at = Parent(m_x, at)) {
    if (at == window) return true;
  }
  return false;
}

// A character with no keycode on the keyboard is skipped. Shift is held when the key's first
// symbol differs from the wanted one: for 'A' the key's first symbol is 'a', so Shift is pressed
// around it.
void Desktop::Type(const std::string& text) {
  const KeyCode shift = XKeysymToKeycode(m_x, XK_Shift_L);
  for (char c : text) {
    const KeySym keysym = static_cast<unsigned char>(c);  // Latin-1 keysyms are their code points
    const KeyCode code = XKeysymToKeycode(m_x, keysym);
    if (code == 0) continue;
    const bool shifted = XkbKeycodeToKeysym(m_x, code, 0, 0) != keysym;
    if (shifted) XTestFakeKeyEvent(m_x, shift, True, CurrentTime);
    XTestFakeKeyEvent(m_x, code, True, CurrentTime);
    XTestFakeKeyEvent(m_x, code, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(m_x, shift, False, CurrentTime);
  }
  XSync(m_x, False);
}

void Desktop::PressKeys(const std::vector<std::string>& keysyms) {
  std::vector<KeyCode> codes;
  for (const std::string& name : keysyms) codes.push_back(XKeysymToKeycode(m_x, XStringToKeysym(name.c_str())));
  // All keys are pressed in the given order and released in reverse, so {"Control_L", "q"} acts as
  // a chord.
  for (KeyCode code : codes) XTestFakeKeyEvent(m_x, code, True, CurrentTime);
  for (auto code = codes.rbegin(); code != codes.rend(); ++code) XTestFakeKeyEvent(m_x, *code, False, CurrentTime);
  XSync(m_x, False);
}

// Relative steps, as a mouse reports them: a warp to a place moves the pointer but raises no raw
// motion, which is what the overlays follow. Steps of a few pixels stay below the server's
// acceleration threshold, so the pointer ends exactly there.
void Desktop::MovePointer(int x, int y) {
  // Each step moves at most 4 pixels per axis: from (0, 0) to (10, 3) the steps are (4, 3), (4, 0)
  // and (2, 0). After 2000 steps the loop gives up and leaves the pointer where it is.
  constexpr int kStep = 4;
  for (int i = 0; i < 2000; ++i) {
    const auto [nowX, nowY] = PointerPosition();
    if (nowX == x && nowY == y) return;
    MovePointerBy(std::clamp(x - nowX, -kStep, kStep), std::clamp(y - nowY, -kStep, kStep));
  }
}

void Desktop::MovePointerBy(int dx, int dy) {
  // The motion is relative to the pointer's current place, not to a window.
  XTestFakeRelativeMotionEvent(m_x, dx, dy, CurrentTime);
  XSync(m_x, False);
}

std::pair<int, int> Desktop::PointerPosition() {
  ::Window root = 0, child = 0;
  int x = 0, y = 0, windowX = 0, windowY = 0;
  unsigned int mask = 0;
  // The position is returned in root coordinates.
  XQueryPointer(m_x, DefaultRootWindow(m_x), &root, &child, &x, &y, &windowX, &windowY, &mask);
  return {x, y};
}

// --- RemoteProcess -----------------------------------------------------------------------

std::unique_ptr<RemoteProcess> RemoteProcess::Start(const fs::path& program, const fs::path& output, bool unplugged,
                                                    std::string* error) {
  // The simulated remote's output goes to the given file; Start waits until that file names the
  // root folder of the simulated tree.
  std::unique_ptr<RemoteProcess> remote(new RemoteProcess());
  Child::Options options;
  options.argv = {program.string()};
  if (unplugged) options.argv.push_back("--unplugged");
  // Commands go to the process through its standard input.
  options.pipeStdin = true;
  options.output = output;
  remote->m_output = output;
  remote->m_child = Child::Start(options, error);
  if (!remote->m_child) return nullptr;
  // Each poll rereads the whole file, and the last "root " line wins; this uses WaitUntil's
  // default timeout.
  const bool rooted = WaitUntil([&] {
    std::istringstream lines(ReadFile(output));
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("root ", 0) == 0) remote->m_root = line.substr(5);
    }
    return !remote->m_root.empty();
  });
  if (!rooted) {
    *error = "remote-sim printed no root; see " + output.string();
    return nullptr;
  }
  return remote;
}

RemoteProcess::~RemoteProcess() {
  if (!m_child) return;
  // Closing the input ends the process's command stream; if it has not exited within 5 s, the
  // Child destructor kills it.
  m_child->CloseInput();
  m_child->Wait(5s);
}

bool RemoteProcess::Send(const std::string& commands) {
  // A newline is appended when the commands do not already end with one.
  return m_child->Write(commands.back() == '\n' ? commands : commands + "\n");
}

fs::path RemoteProcess::VendorNode() const {
  // The last "plugged ROOT/dev/hidrawN#col01" names the node; the collection suffix is not part
  // of the file.
  std::istringstream lines(ReadFile(m_output));
  std::string path;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("plugged ", 0) == 0) path = line.substr(8);
  }
  return path.substr(0, path.find('#'));
}

fs::path RemoteProcess::MouseEventNode() const {
  std::error_code error;
  // Returns the first entry whose name starts with "event", in the directory's own order, or an
  // empty path if there is none or the folder is missing.
  for (const auto& entry : fs::directory_iterator(m_root / "dev" / "input", error)) {
    if (entry.path().filename().native().rfind("event", 0) == 0) return entry.path();
  }
  return {};
}

std::vector<pid_t> ProcessesOf(const fs::path& program) {
  std::vector<pid_t> pids;
  std::error_code error;
  // Returns every pid whose /proc entry's exe link resolves to exactly this path; entries whose
  // link cannot be read give an empty path and are skipped.
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    std::error_code linkError;
    if (fs::read_symlink(entry.path() / "exe", linkError) != program) continue;
    pids.push_back(static_cast<pid_t>(std::atoi(entry.path().filename().c_str())));
  }
  return pids;
}

std::unique_ptr<Child> StartOpenbox(const Desktop& desktop, const fs::path& folder, std::string* error) {
  std::error_code ignored;
  // HOME points at this folder, so openbox reads no configuration from the user's home.
  fs::create_directories(folder, ignored);
  const fs::path ready = folder / "openbox-ready";
  Child::Options openbox;
  // The startup command runs once openbox manages windows, and the file it creates is the signal
  // to go on.
  openbox.argv = {"/usr/bin/openbox", "--sm-disable", "--startup", "touch " + ready.string()};
  openbox.env = {{"DISPLAY", desktop.Name()}, {"HOME", folder.string()}};
  openbox.output = folder / "openbox.log";
  std::unique_ptr<Child> started = Child::Start(openbox, error);
  // If the spawn itself failed, the error from Child::Start is returned with nullptr; a start
  // without the ready file within 30 s gives its own error.
  if (started && !WaitUntil([&] { return fs::exists(ready); }, 30s)) {
    *error = "openbox did not start managing windows; see " + openbox.output.string();
    return nullptr;
  }
  return started;
}

int UnixSocketEnds(const fs::path& path) {
  // An empty path counts no ends at all.
  if (path.empty()) return 0;
  std::ifstream table("/proc/net/unix");
  int ends = 0;
  // The table names the address the socket was bound to, which may be a name beside the node
  // that was renamed into place (".hidraw1" for "hidraw1").
  const std::string bound = " " + path.string(), beside = " " + (path.parent_path() / ("." + path.filename().string())).string();
  // Each socket line in /proc/net/unix ends with its bound address, so a suffix match on the
  // space-prefixed path counts it.
  auto endsWith = [](const std::string& line, const std::string& suffix) {
    return line.size() >= suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  for (std::string line; std::getline(table, line);) {
    if (endsWith(line, bound) || endsWith(line, beside)) ++ends;
  }
  return ends;
}

// Finds the listening abstract socket that the process holds open and returns its name with the
// leading '@', or an empty string.
std::string InstanceChannelOf(pid_t pid) {
  std::set<std::string> sockets;  // "socket:[inode]" of the process's descriptors
  std::error_code error;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const std::string target = fs::read_symlink(fd.path(), error).string();
    // For example, "socket:[12345]" keeps just "12345", the form the Inode column uses.
    if (target.rfind("socket:[", 0) == 0) sockets.insert(target.substr(8, target.size() - 9));
  }
  std::ifstream table("/proc/net/unix");
  std::string line;
  std::getline(table, line);  // the heading
  for (; std::getline(table, line);) {
    std::istringstream fields(line);
    std::string slot, refs, protocol, flags, type, state, inode, name;
    // The columns of /proc/net/unix in order; lines without a name leave name empty and cannot
    // match.
    fields >> slot >> refs >> protocol >> flags >> type >> state >> inode >> name;
    // These are the flags and state the kernel shows for a socket that is listening.
    const bool listening = state == "01" && flags == "00010000";
    if (listening && name.rfind('@', 0) == 0 && sockets.count(inode)) return name;
  }
  return {};
}

// Sends a 32-bit message and waits up to 10 s for a 32-bit answer; a bad name, a failed connect, a
// short send or a short reply gives nullopt.
std::optional<int> AskInstance(const std::string& channel, int message) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The '@' is replaced by the zero byte that marks an abstract address, so a name as long as
  // sun_path still fits.
  if (channel.size() < 2 || channel[0] != '@' || channel.size() > sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path + 1, channel.data() + 1, channel.size() - 1);  // sun_path[0] = 0: abstract
  // The length covers the leading zero and the name with no terminator: "@abc" gives the sun_path
  // offset plus 4.
  const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + channel.size());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  std::optional<int> answer;
  int32_t request = message, result = 0;
  timeval limit{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
      send(fd, &request, sizeof request, MSG_NOSIGNAL) == sizeof request &&
      recv(fd, &result, sizeof result, MSG_WAITALL) == sizeof result) {
    answer = result;
  }
  close(fd);
  return answer;
}

// --- files -------------------------------------------------------------------------------

ScratchFolder::ScratchFolder(const std::string& tag) {
  const char* tmp = std::getenv("TMPDIR");
  // Uses TMPDIR when it is set and not empty, otherwise /tmp; mkdtemp replaces the six X's.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/veltrio-" + tag + ".XXXXXX";
  // If mkdtemp fails, m_path stays empty and the destructor removes nothing.
  if (char* made = mkdtemp(pattern.data())) m_path = made;
}

ScratchFolder::~ScratchFolder() {
  std::error_code error;
  if (!m_path.empty()) fs::remove_all(m_path, error);
}

void WriteFile(const fs::path& path, const std::string& text) {
  // Parent folders are created first; an existing file is truncated.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& path) {
  // A file that cannot be opened yields an empty string, which RemoteProcess::Start's poll treats
  // as no root printed yet.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace e2e
