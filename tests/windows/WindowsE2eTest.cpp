// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows programs as built (veltrio.exe, VtaPointer.exe, VtaGyroVol.exe) under Wine, watched
// from outside as the Linux end-to-end tests watch the Linux programs: each test has a desktop of
// its own (Xvfb with a tray host, into which Wine docks tray icons) and its own Wine session in
// the tests' prefix, which it ends when it is done, so that the next test's Wine starts on the
// next test's desktop.
//
// A Linux program: the win64 build runs it (tests/windows/CMakeLists.txt) with
//   VELTRIO_WINDOWS_BIN     the folder of the .exe files
//   VELTRIO_WINE_PREFIX     the tests' own Wine prefix, booted here on first use, set to Windows 10
//   VELTRIO_SCREENSHOTS     where the screenshots go, to be looked at beside the Linux ones

#include <gtest/gtest.h>

#include "E2eSupport.h"
#include "MainWindowPlaces.h"
#include "ServerRequired.h"

#include <QImage>
// After GoogleTest: Xlib's macros (None, Bool, ...) would break its headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>

namespace {

using namespace e2e;

fs::path FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? fs::path(value) : fs::path();
}

const fs::path kBin = FromEnvironment("VELTRIO_WINDOWS_BIN");
const fs::path kPrefix = FromEnvironment("VELTRIO_WINE_PREFIX");
const fs::path kScreenshots = FromEnvironment("VELTRIO_SCREENSHOTS");
const fs::path kRemoteSim = REMOTE_SIM_PATH;
const fs::path kHidRelay = HID_RELAY_PATH;

std::string Wine() { return fs::exists("/usr/lib/wine/wine64") ? "/usr/lib/wine/wine64" : "wine"; }

constexpr const char* kRunKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The Wine session of one test: the processes it starts in the prefix, on its desktop.
class WineSession {
 public:
  WineSession(const std::string& display, const fs::path& log) : m_display(display), m_log(log) {}
  ~WineSession() { End(); }

  Child::Options Options(std::vector<std::string> argv) const {
    Child::Options options;
    options.argv = {Wine()};
    options.argv.insert(options.argv.end(), argv.begin(), argv.end());
    options.env = {
        {"WINEPREFIX", kPrefix.string()},
        {"WINEARCH", "win64"},
        {"WINEDEBUG", "-all"},
        // No Mono or Gecko dialogs, and no menu entries in the user's desktop (winemenubuilder).
        {"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"},
        {"WINEQT_FORCE_STDERR_LOGGING", "1"},
        {"DISPLAY", m_display},
        {"WAYLAND_DISPLAY", std::nullopt},
    };
    for (const auto& [name, value] : m_environment) options.env[name] = value;
    options.output = m_log;
    return options;
  }

  // A variable for the programs the session starts from now on.
  void SetEnvironment(const std::string& name, const std::string& value) { m_environment[name] = value; }

  // Starts a Windows program (a Unix path to the .exe, or a program of the prefix by name).
  Child* Start(std::vector<std::string> argv) {
    std::string error;
    auto child = Child::Start(Options(std::move(argv)), &error);
    EXPECT_TRUE(child) << error;
    if (!child) return nullptr;
    m_children.push_back(std::move(child));
    return m_children.back().get();
  }

  // Runs a program that is expected to leave; its exit status, or nullopt if it did not.
  std::optional<int> Run(std::vector<std::string> argv, std::chrono::milliseconds timeout = 60s) {
    std::string error;
    auto child = Child::Start(Options(std::move(argv)), &error);
    EXPECT_TRUE(child) << error;
    return child ? child->Wait(timeout) : std::nullopt;
  }

  // The Run value "Veltrio" as `reg query` prints it; empty when there is none.
  std::string RunValue() {
    const fs::path out = m_log.parent_path() / "reg-query.txt";
    Child::Options options = Options({"reg", "query", kRunKey, "/v", "Veltrio"});
    options.output = out;
    fs::remove(out);
    std::string error;
    auto child = Child::Start(options, &error);
    if (!child || child->Wait(60s) != 0) return {};
    const std::string text = ReadFile(out);
    std::smatch match;
    return std::regex_search(text, match, std::regex("Veltrio\\s+REG_SZ\\s+([^\\r\\n]*)")) ? match[1].str() : "";
  }

  // Ends every Windows process of the session and the session itself.
  void End() {
    for (auto& child : m_children) child->Kill();
    m_children.clear();
    Child::Options kill = Options({"-k"});
    kill.argv[0] = "wineserver";
    std::string error;
    if (auto server = Child::Start(kill, &error)) server->Wait(30s);
    kill.argv = {"wineserver", "-w"};
    if (auto server = Child::Start(kill, &error)) server->Wait(30s);
  }

 private:
  std::string m_display;
  fs::path m_log;
  std::map<std::string, std::string> m_environment;
  std::vector<std::unique_ptr<Child>> m_children;
};

// Saves the whole screen as a PNG file; false when it could not.
bool SaveScreenshot(::Display* x, const fs::path& path) {
  const Window root = DefaultRootWindow(x);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(x, root, &attributes)) return false;
  XImage* image = XGetImage(x, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return false;
  QImage shot(attributes.width, attributes.height, QImage::Format_RGB32);
  for (int row = 0; row < attributes.height; ++row)
    for (int column = 0; column < attributes.width; ++column)
      shot.setPixel(column, row, static_cast<QRgb>(XGetPixel(image, column, row) & 0xffffff));
  XDestroyImage(image);
  fs::create_directories(path.parent_path());
  return shot.save(QString::fromStdString(path.string()));
}

// The programs (their Windows paths, as Wine sets a process's command line to the path alone) of
// the processes of the tests' Wine prefix that run a Windows program of that file name.
// Processes of other prefixes, another test's or the user's, are not this test's.
std::vector<std::string> ProgramsRunning(const std::string& fileName) {
  const std::string ownPrefix = "WINEPREFIX=" + kPrefix.string();
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    std::string command = ReadFile(entry.path() / "cmdline");
    command = command.substr(0, command.find('\0'));
    const std::string name = command.substr(command.find_last_of("/\\") + 1);
    if (strcasecmp(name.c_str(), fileName.c_str()) != 0) continue;
    std::istringstream variables(ReadFile(entry.path() / "environ"));
    for (std::string variable; std::getline(variables, variable, '\0');) {
      if (variable == ownPrefix) {
        found.push_back(command);
        break;
      }
    }
  }
  return found;
}

int ProcessesRunning(const std::string& fileName) { return int(ProgramsRunning(fileName).size()); }

// How many pixels of a shown window are clearly blue.
int BluePixels(::Display* x, unsigned long window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(x, window, &attributes) || attributes.map_state != IsViewable) return 0;
  XImage* image = XGetImage(x, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return 0;
  int blue = 0;
  for (int row = 0; row < attributes.height; ++row) {
    for (int column = 0; column < attributes.width; ++column) {
      const unsigned long pixel = XGetPixel(image, column, row);
      const int r = (pixel >> 16) & 0xff, b = pixel & 0xff;
      if (b > 150 && b > r + 60) ++blue;
    }
  }
  XDestroyImage(image);
  return blue;
}

bool Near(const Rgb& colour, int r, int g, int b, int tolerance = 24) {
  return std::abs(colour.r - r) <= tolerance && std::abs(colour.g - g) <= tolerance && std::abs(colour.b - b) <= tolerance;
}

class WindowsE2e : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (kBin.empty() || kPrefix.empty()) return;
    // One run at a time uses the prefix (its Wine session is ended after every test): another
    // run of these tests on the same build waits here until this one has ended.
    fs::create_directories(kPrefix.parent_path());
    s_lock = ::open((kPrefix.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (s_lock >= 0) ::flock(s_lock, LOCK_EX);
    if (fs::exists(kPrefix / "system.reg")) return;
    // A new prefix, set to Windows 10 as the programs are meant for.
    ScratchFolder scratch("wine-boot");
    WineSession boot(":0", scratch.Path() / "boot.log");
    Child::Options options = boot.Options({"wineboot", "--init"});
    options.env["DISPLAY"] = std::nullopt;
    std::string error;
    if (auto child = Child::Start(options, &error)) child->Wait(300s);
    options.argv = {Wine(), "winecfg", "-v", "win10"};
    if (auto child = Child::Start(options, &error)) child->Wait(120s);
  }

  static void TearDownTestSuite() {
    if (s_lock >= 0) ::close(s_lock);  // and with it the lock
    s_lock = -1;
  }
  static inline int s_lock = -1;

  void SetUp() override {
    ASSERT_FALSE(kBin.empty()) << "VELTRIO_WINDOWS_BIN names the folder of the .exe files";
    ASSERT_TRUE(fs::exists(kPrefix / "system.reg")) << "the Wine prefix " << kPrefix << " did not boot";
    std::string error;
    ASSERT_TRUE(m_desktop.Start(m_scratch.Path(), &error)) << error;
    m_wine = std::make_unique<WineSession>(m_desktop.Name(), Log());
    // The settings are the test's: none at the start.
    std::error_code ignored;
    fs::remove_all(SettingsFolder(), ignored);
  }

  void TearDown() override {
    m_wine.reset();
    if (HasFailure()) std::cerr << "--- output of the Windows programs\n" << ReadFile(Log()) << "---\n";
  }

  fs::path Log() const { return m_scratch.Path() / "wine.log"; }
  fs::path Exe(const char* name) const { return kBin / name; }

  // The local application data folder's Veltrio of the prefix's user.
  static fs::path SettingsFolder() {
    std::error_code error;
    for (const auto& user : fs::directory_iterator(kPrefix / "drive_c" / "users", error)) {
      if (user.path().filename() != "Public" && fs::is_directory(user.path() / "AppData" / "Local"))
        return user.path() / "AppData" / "Local" / "Veltrio";
    }
    return kPrefix / "drive_c" / "users" / "unknown" / "AppData" / "Local" / "Veltrio";
  }
  static fs::path SettingsFile() { return SettingsFolder() / "global.xml"; }

  // The main window of veltrio.exe: Wine gives its X window the title and the process id.
  unsigned long WaitForShownMainWindow(Child& veltrio) {
    unsigned long window = 0;
    WaitUntil([&] { return m_desktop.Viewable(window = m_desktop.MainWindow(veltrio.Pid())); }, 60s);
    return m_desktop.Viewable(window) ? window : 0;
  }

  // Once the tray host shows an icon the program runs its event loop.
  unsigned long WaitForTrayIcon() {
    unsigned long icon = 0;
    WaitUntil([&] {
      const auto icons = m_desktop.EmbeddedTrayIcons();
      icon = icons.empty() ? 0 : icons.front();
      return icon != 0;
    }, 60s);
    return icon;
  }

  bool WaitForPage(unsigned long window, const std::string& page) {
    return WaitUntil([&] { return CheckedPage(m_desktop, window) == page; }, 20s);
  }

  ScratchFolder m_scratch{"windows-e2e"};
  Desktop m_desktop;
  std::unique_ptr<WineSession> m_wine;
};

// --- the main window -------------------------------------------------------------------------

TEST_F(WindowsE2e, TheMainWindowShowsCentredWithTheRemoteAbsentAndItsPagesOpen) {
  Child* veltrio = m_wine->Start({Exe("veltrio.exe").string()});
  ASSERT_TRUE(veltrio);
  const unsigned long window = WaitForShownMainWindow(*veltrio);
  ASSERT_TRUE(window) << "the main window shows";
  const Rect frame = m_desktop.Geometry(window);
  EXPECT_EQ(frame.width, 719);
  EXPECT_EQ(frame.height, 500);
  EXPECT_NEAR(frame.CenterX(), 640, 2) << "centred on the screen";
  EXPECT_NEAR(frame.CenterY(), 400, 2);

  // Wine has no receiver, and this test starts no relay: the remote is absent, so the Settings
  // page is forced and the other two stay closed.
  ASSERT_TRUE(WaitForPage(window, "Settings")) << "without the remote the Settings page shows";
  if (!kScreenshots.empty()) {
    const fs::path shot = kScreenshots / "windows-main-window.png";
    EXPECT_TRUE(SaveScreenshot(m_desktop.X(), shot));
    std::cerr << "the screenshot, to look at beside the Linux one: " << shot << "\n";
  }
  for (const PageButton& closed : {kPageButtons[0], kPageButtons[1]}) {
    m_desktop.ClickAt(window, closed.x + 32, closed.y + 29);
    // A later request answered by the program's loop: the click has been handled by then.
    EXPECT_EQ(m_wine->Run({Exe("veltrio.exe").string()}), 0);
    EXPECT_EQ(CheckedPage(m_desktop, window), "Settings") << "without the remote the " << closed.page << " page stays closed";
  }
  EXPECT_TRUE(veltrio->Running()) << "nothing failed";
}

// --- the single instance ---------------------------------------------------------------------

TEST_F(WindowsE2e, ASecondStartShowsTheFirstAndMinusXEndsIt) {
  Child* veltrio = m_wine->Start({Exe("veltrio.exe").string(), "-boot"});
  ASSERT_TRUE(veltrio);
  ASSERT_TRUE(WaitForTrayIcon()) << "started with -boot, the icon docks in the tray host";
  EXPECT_EQ(m_desktop.MainWindow(veltrio->Pid()) ? m_desktop.Viewable(m_desktop.MainWindow(veltrio->Pid())) : false,
            false)
      << "-boot starts hidden";

  EXPECT_EQ(m_wine->Run({Exe("veltrio.exe").string()}), 0) << "a second start leaves at once";
  EXPECT_TRUE(WaitForShownMainWindow(*veltrio)) << "and shows the first one's window";

  EXPECT_EQ(m_wine->Run({Exe("veltrio.exe").string(), "-x"}), 0);
  EXPECT_EQ(veltrio->Wait(60s), 0) << "-x ends the running instance with 0";
  EXPECT_EQ(ProcessesRunning("veltrio.exe"), 0) << "and leaves no process";
  EXPECT_EQ(m_wine->Run({Exe("veltrio.exe").string(), "-x"}), 0) << "-x with none running";
}

// --- the tray icon ---------------------------------------------------------------------------

TEST_F(WindowsE2e, TheTrayIconTogglesTheWindowAndItsExitEndsTheProgram) {
  Child* veltrio = m_wine->Start({Exe("veltrio.exe").string()});
  ASSERT_TRUE(veltrio);
  const unsigned long window = WaitForShownMainWindow(*veltrio);
  ASSERT_TRUE(window);
  const unsigned long icon = WaitForTrayIcon();
  ASSERT_TRUE(icon) << "Wine docks the icon in the tray host";
  const Rect place = m_desktop.Geometry(icon);

  ASSERT_TRUE(m_desktop.ClickIn(icon, place.width / 2, place.height / 2));
  EXPECT_TRUE(WaitUntil([&] { return !m_desktop.Viewable(m_desktop.MainWindow(veltrio->Pid())); }, 20s))
      << "a click hides the window";
  ASSERT_TRUE(m_desktop.ClickIn(icon, place.width / 2, place.height / 2));
  EXPECT_TRUE(WaitForShownMainWindow(*veltrio)) << "another shows it";

  // The menu's one item, "Exit", fills it. Wine places an override-redirect window after it
  // maps it and may take a click that comes before it knows the place for one outside the menu,
  // which closes it; the menu is opened again then, a few times at most.
  std::optional<int> status;
  for (int attempt = 0; attempt < 3 && !status; ++attempt) {
    // A right click that Wine takes for part of the left double click before it opens nothing.
    ASSERT_TRUE(m_desktop.ClickIn(icon, place.width / 2, place.height / 2, 3));
    unsigned long menu = 0;
    if (!WaitUntil([&] { return (menu = m_desktop.ShownPopup(veltrio->Pid())) != 0; }, 20s)) continue;
    Rect item = m_desktop.Geometry(menu);
    WaitUntil([&] {
      const Rect before = item;
      item = m_desktop.Geometry(menu);
      return item.x == before.x && item.y == before.y && item.width == before.width;
    }, 5s);
    ASSERT_TRUE(m_desktop.ClickIn(menu, item.width / 2, item.height / 2));
    WaitUntil([&] { return !m_desktop.Viewable(menu); }, 20s);
    // Exit hides the window first and ends the program from its event loop.
    if (WaitUntil([&] { return !veltrio->Running() || !m_desktop.Viewable(m_desktop.MainWindow(veltrio->Pid())); }, 30s))
      status = veltrio->Wait(60s);
  }
  EXPECT_EQ(status, 0) << "Exit ends the program with 0";
}

// --- launch at start and the settings file ---------------------------------------------------

TEST_F(WindowsE2e, LaunchAtStartWritesTheSettingsAndTheRunValueAndUntickingRemovesIt) {
  Child* veltrio = m_wine->Start({Exe("veltrio.exe").string()});
  ASSERT_TRUE(veltrio);
  const unsigned long window = WaitForShownMainWindow(*veltrio);
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitForPage(window, "Settings"));
  // Whatever an earlier run of the tests left in the prefix is this test's to clear.
  m_wine->Run({"reg", "delete", kRunKey, "/v", "Veltrio", "/f"});

  m_desktop.ClickAt(window, kLaunchStartX, kLaunchStartY);
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(SettingsFile()).find("m_blaunchstart=\"1\"") != std::string::npos; }, 20s))
      << "global.xml under the local application data folder: " << SettingsFile() << "\n"
      << ReadFile(SettingsFile());
  EXPECT_EQ(ReadFile(SettingsFile()), kFreshSettingsLaunchingAtStart) << "the document the Linux build writes too";
  const std::string value = m_wine->RunValue();
  EXPECT_TRUE(std::regex_match(value, std::regex("\"[A-Z]:\\\\.*\\\\veltrio\\.exe\" -boot", std::regex::icase)))
      << "the Run value: " << value;

  m_desktop.ClickAt(window, kLaunchStartX, kLaunchStartY);
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(SettingsFile()).find("m_blaunchstart=\"0\"") != std::string::npos; }, 20s));
  EXPECT_EQ(m_wine->RunValue(), "") << "unticking removes the value";
  EXPECT_TRUE(veltrio->Running());
}

// --- the dialogs -----------------------------------------------------------------------------

// With a window manager on the desktop, as a user has one: Wine leaves the keyboard focus to it,
// and without one, keys typed into a new dialog are lost until Wine has made it the active
// window on its own time.
class WindowsDialogs : public WindowsE2e {
 protected:
  void SetUp() override {
    WindowsE2e::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    m_windowManager = StartOpenbox(m_desktop, m_scratch.Path() / "home", &error);
    ASSERT_TRUE(m_windowManager) << error;
  }
  void TearDown() override {
    WindowsE2e::TearDown();  // Wine first: its windows go while their manager is still there
    m_windowManager.reset();
  }

  // The main window, in the frame the window manager gave it.
  unsigned long WaitForFramedMainWindow(Child& veltrio) {
    unsigned long window = 0;
    WaitUntil([&] { return (window = m_desktop.ShownWindowTitled(veltrio.Pid(), "Veltrio", 719)) != 0; }, 60s);
    return window;
  }

  // The shown window of `program` with that title (a dialog) once it shows, 0 when it did not.
  unsigned long WaitForWindow(Child& program, const std::string& title, std::chrono::milliseconds timeout = 30s) {
    unsigned long window = 0;
    WaitUntil([&] { return (window = m_desktop.ShownWindowTitled(program.Pid(), title)) != 0; }, timeout);
    return window;
  }
  bool WaitForWindowGone(Child& program, const std::string& title) {
    return WaitUntil([&] { return m_desktop.ShownWindowTitled(program.Pid(), title) == 0; }, 30s);
  }

  // Opens the dialog behind a button of `window`, lets `fill` act on it and confirms it with its
  // OK button; returns once the dialog has gone.
  void Confirm(Child& veltrio, unsigned long window, int x, int y, const std::string& title, int okX, int okY,
               const std::function<void(unsigned long)>& fill = {}) {
    m_desktop.ClickAt(window, x, y);
    const unsigned long dialog = WaitForWindow(veltrio, title);
    ASSERT_TRUE(dialog) << title;
    if (fill) {
      ASSERT_NO_FATAL_FAILURE(fill(dialog));
    }
    m_desktop.ClickAt(dialog, okX, okY);
    ASSERT_TRUE(WaitForWindowGone(veltrio, title)) << title;
    // A second start is answered by the program's loop once the dialog's work is done.
    EXPECT_EQ(m_wine->Run({Exe("veltrio.exe").string()}), 0);
  }

  // The stored profile element of that name; empty if none.
  static std::string StoredProfile(const std::string& name) { return ProfileElement(ReadFile(SettingsFile()), name); }

  std::unique_ptr<Child> m_windowManager;
};

TEST_F(WindowsDialogs, AProfileTypedIntoItsDialogIsStoredResetAndDeleted) {
  Child* veltrio = m_wine->Start({Exe("veltrio.exe").string()});
  ASSERT_TRUE(veltrio);
  const unsigned long window = WaitForFramedMainWindow(*veltrio);
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitForPage(window, "Settings"));

  ASSERT_NO_FATAL_FAILURE(Confirm(*veltrio, window, kAddProfileX, kAddProfileY, "New profile", kNewProfileOkX, kNewProfileOkY,
                                  [&](unsigned long dialog) {
                                    m_desktop.ClickAt(dialog, kNewProfileNameX, kNewProfileNameY);
                                    ASSERT_TRUE(WaitUntil([&] { return m_desktop.HasFocus(dialog); }, 30s));
                                    m_desktop.Type("Lecture");
                                  }));
  ASSERT_FALSE(StoredProfile("Lecture").empty()) << ReadFile(SettingsFile());
  EXPECT_EQ(StoredProfile("Lecture").find("value=\"9"), std::string::npos) << "a new profile has no bindings";

  ASSERT_NO_FATAL_FAILURE(
      Confirm(*veltrio, window, kResetProfileX, kResetProfileY, "Reset to default", kResetProfileOkX, kResetProfileOkY));
  EXPECT_NE(StoredProfile("Lecture").find("<customKey1_1 value=\"901\""), std::string::npos)
      << "reset gives the default keys: " << StoredProfile("Lecture");

  ASSERT_NO_FATAL_FAILURE(
      Confirm(*veltrio, window, kDeleteProfileX, kDeleteProfileY, "Delete profile", kDeleteProfileOkX, kDeleteProfileOkY));
  EXPECT_EQ(StoredProfile("Lecture"), "") << ReadFile(SettingsFile());
  EXPECT_TRUE(veltrio->Running());
}

// The simulated remote plugged in. The Windows programs cannot reach remote-sim's Unix sockets
// under Wine; hid-relay serves them its device root over TCP (VELTRIO_DEVICE_RELAY), read
// through the Linux backends, so the programs see the remote as the Linux ones do.
class WindowsRemote : public WindowsDialogs {
 protected:
  void TearDown() override {
    WindowsDialogs::TearDown();
    m_relay.reset();
    m_remote.reset();
  }

  void PlugRemote() {
    std::string error;
    m_remote = RemoteProcess::Start(kRemoteSim, m_scratch.Path() / "remote-sim.log", false, &error);
    ASSERT_TRUE(m_remote) << error;
    const fs::path portFile = m_scratch.Path() / "relay-port";
    Child::Options options;
    options.argv = {kHidRelay.string(), portFile.string()};
    options.env = {{"VELTRIO_DEVICE_ROOT", m_remote->Root().string()}};
    options.output = m_scratch.Path() / "hid-relay.log";
    m_relay = Child::Start(options, &error);
    ASSERT_TRUE(m_relay) << error;
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(portFile); })) << ReadFile(options.output);
    std::string port = ReadFile(portFile);
    port.erase(port.find_last_not_of("\n") + 1);
    m_wine->SetEnvironment("VELTRIO_DEVICE_RELAY", port);
  }

  // veltrio.exe shown with the remote open, the chooser the new remote brought up answered with
  // model B, on the Settings page it starts on.
  void StartWithRemote() {
    ASSERT_NO_FATAL_FAILURE(PlugRemote());
    veltrio = m_wine->Start({Exe("veltrio.exe").string()});
    ASSERT_TRUE(veltrio);
    window = WaitForFramedMainWindow(*veltrio);
    ASSERT_TRUE(window);
    // Both of the remote's interfaces that Veltrio reads are open through the relay: the vendor
    // node and the mouse's evdev node each have a connection besides their listening socket.
    ASSERT_TRUE(WaitUntil([&] {
      return UnixSocketEnds(m_remote->VendorNode()) >= 2 && UnixSocketEnds(m_remote->MouseEventNode()) >= 2;
    }, 60s)) << "veltrio.exe opens the remote";
    ASSERT_TRUE(WaitUntil([&] { return ShownChooser() != 0; }, 30s)) << "the chooser opens for the new remote";
    m_remote->Send("model 2");
    ASSERT_TRUE(WaitUntil([&] { return ShownChooser() == 0; }, 30s)) << "and closes by itself";
    ASSERT_TRUE(WaitForPage(window, "Settings"));
  }
  // Wine shows the chooser, a frameless window, without the window manager (override-redirect),
  // as it shows menus.
  unsigned long ShownChooser() {
    const unsigned long popup = m_desktop.ShownPopup(veltrio->Pid());
    return popup && m_desktop.Geometry(popup).width == 250 ? popup : 0;
  }

  void OpenPage(const PageButton& page) {
    m_desktop.ClickAt(window, page.x + 32, page.y + 29);
    ASSERT_TRUE(WaitForPage(window, page.page)) << "with the remote present the " << page.page << " page opens";
  }

  // A ticked check box is filled blue.
  bool Ticked(unsigned long window, int x, int y) {
    const std::optional<Rgb> middle = m_desktop.Pixel(window, x, y);
    return middle && middle->b > 150 && middle->b > middle->r + 60;
  }

  unsigned long WaitForDialog(const std::string& title) { return WaitForWindow(*veltrio, title); }
  bool WaitForDialogGone(const std::string& title) { return WaitForWindowGone(*veltrio, title); }
  bool WaitForSettings(const std::string& part) {
    return WaitUntil([&] { return ReadFile(SettingsFile()).find(part) != std::string::npos; }, 20s);
  }

  std::unique_ptr<RemoteProcess> m_remote;
  std::unique_ptr<Child> m_relay;
  Child* veltrio = nullptr;
  unsigned long window = 0;
};

TEST_F(WindowsRemote, TheButtonsPageItsFunctionMenuTheCustomKeyDialogAndEnableGestures) {
  WriteFile(SettingsFile(), SettingsWithBindings(false, Binding(1, 1, kCustomKey)));
  ASSERT_NO_FATAL_FAILURE(StartWithRemote());
  ASSERT_NO_FATAL_FAILURE(OpenPage(kPageButtons[0]));
  if (!kScreenshots.empty()) {
    const fs::path shot = kScreenshots / "windows-buttons-page.png";
    EXPECT_TRUE(SaveScreenshot(m_desktop.X(), shot));
    std::cerr << "the Buttons page with the remote present: " << shot << "\n";
  }

  m_desktop.ClickAt(window, kMediaButton1FunctionX, kMediaButton1FunctionY);
  ASSERT_TRUE(WaitUntil([&] { return m_desktop.ShownPopup(veltrio->Pid()) != 0; }, 30s)) << "the function menu opens";
  m_desktop.PressKeys({"Escape"});
  ASSERT_TRUE(WaitUntil([&] { return m_desktop.ShownPopup(veltrio->Pid()) == 0; }, 30s)) << "and Escape closes it";

  m_desktop.ClickAt(window, kMediaButton1SetX, kMediaButton1SetY);
  const unsigned long dialog = WaitForDialog("Custom key combination");
  ASSERT_TRUE(dialog);
  // Wine drops clicks on a window it has not yet made active.
  ASSERT_TRUE(WaitUntil([&] { return m_desktop.HasFocus(dialog); }, 30s));
  for (const auto& [x, y] : {std::pair{kCustomCtrlX, kCustomCtrlY}, std::pair{kCustomShiftX, kCustomShiftY}}) {
    m_desktop.ClickAt(dialog, x, y);
    EXPECT_TRUE(WaitUntil([&] { return Ticked(dialog, x, y); }, 20s)) << "the box at " << x << "," << y << " is ticked";
  }
  m_desktop.ClickAt(dialog, kCustomFirstKeyX, kCustomFirstKeyY);
  ASSERT_TRUE(WaitUntil([&] { return m_desktop.HasFocus(dialog); }, 30s));
  m_desktop.PressKeys({"Control_L", "Shift_L", "k"});
  m_desktop.ClickAt(dialog, kCustomOkX, kCustomOkY);
  ASSERT_TRUE(WaitForDialogGone("Custom key combination"));
  EXPECT_TRUE(WaitForSettings("value=\"302\" SystemKey=\"3\" SingleKey1=\"75\" SingleKey2=\"0\""))
      << "the captured combination is stored: " << ReadFile(SettingsFile());

  ASSERT_NO_FATAL_FAILURE(OpenPage(kPageButtons[1]));
  m_desktop.ClickAt(window, kEnableGesturesX, kEnableGesturesY);
  EXPECT_TRUE(WaitForSettings("m_benablegesture=\"1\"")) << ReadFile(SettingsFile());
  m_desktop.ClickAt(window, kEnableGesturesX, kEnableGesturesY);
  EXPECT_TRUE(WaitForSettings("m_benablegesture=\"0\"")) << ReadFile(SettingsFile());

  m_remote->Send("unplug");
  EXPECT_TRUE(WaitForPage(window, "Settings")) << "unplugging the remote forces the Settings page";
  EXPECT_TRUE(veltrio->Running());
}

// The program in front gets the keys Veltrio performs for the remote's key and for a swipe drawn
// with the remote (its mouse, through the relay, into raw input), as a presenter's slides do.
TEST_F(WindowsRemote, TheRemotesKeyAndASwipePerformTheirKeysInTheProgramInFront) {
  WriteFile(SettingsFile(), SettingsWithBindings(true, Binding(1, 1, kPageUp) + kGestureBindings));
  ASSERT_NO_FATAL_FAILURE(StartWithRemote());
  const fs::path keys = m_scratch.Path() / "keys.txt";
  Child* recorder = m_wine->Start({Exe("veltrio_key_recorder.exe").string(), keys.string()});
  ASSERT_TRUE(recorder);
  const unsigned long front = WaitForWindow(*recorder, "Veltrio key recorder", 60s);
  ASSERT_TRUE(front);
  ASSERT_TRUE(WaitUntil([&] { return m_desktop.HasFocus(front); }, 30s)) << "the recorder is in front";

  m_remote->Send("press media1\nrelease media1");
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(keys) == "down 33\nup 33\n"; }, 30s))
      << "media key 1 performs Page Up (VK_PRIOR): " << ReadFile(keys);
  m_remote->Send(RightSwipe());
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(keys) == "down 33\nup 33\ndown 69\nup 69\n"; }, 30s))
      << "the right swipe performs its slot's E, and the gesture key itself nothing: " << ReadFile(keys);
}

TEST_F(WindowsRemote, TheLaserPointerKeyStartsThePointerFromVeltriosFolderAndTheSecondPressEndsIt) {
  WriteFile(SettingsFile(), SettingsWithBindings(false, Binding(1, 1, kLaserPointer)));
  ASSERT_NO_FATAL_FAILURE(StartWithRemote());
  m_remote->Send("press media1\nrelease media1");
  std::vector<std::string> pointers;
  ASSERT_TRUE(WaitUntil([&] { return (pointers = ProgramsRunning("VtaPointer.exe")).size() == 1; }, 60s))
      << "the press starts VtaPointer.exe";
  // Wine shows a Windows process's program in its command line, not its arguments: how the one
  // quoted argument is passed is tested with the shell backend in desktop_windows_tests.
  const std::string folder = "Z:" + std::regex_replace(kBin.string(), std::regex("/"), "\\");
  EXPECT_TRUE(strcasecmp(pointers.front().c_str(), (folder + "\\VtaPointer.exe").c_str()) == 0)
      << "from veltrio.exe's own folder: " << pointers.front();

  m_remote->Send("press media1\nrelease media1");
  EXPECT_TRUE(WaitUntil([&] { return ProcessesRunning("VtaPointer.exe") == 0; }, 60s)) << "the second press ends it";
  EXPECT_TRUE(veltrio->Running());
}

TEST_F(WindowsRemote, MyApplicationChosenInThePickerIsStoredAndStartedByTheKey) {
  // A Windows program that waits until it is ended, under a name of the test's.
  const fs::path program = m_scratch.Path() / "programs" / "slides.exe";
  fs::create_directories(program.parent_path());
  fs::copy_file(kBin / "veltrio_argv_recorder.exe", program);
  const std::string windowsPath = "Z:" + std::regex_replace(program.string(), std::regex("/"), "\\");
  WriteFile(SettingsFile(), SettingsWithBindings(false, Binding(1, 1, kMyApplication)));
  ASSERT_NO_FATAL_FAILURE(StartWithRemote());
  ASSERT_NO_FATAL_FAILURE(OpenPage(kPageButtons[0]));

  m_desktop.ClickAt(window, kMediaButton1SetX, kMediaButton1SetY);
  const unsigned long dialog = WaitForDialog("My application");
  ASSERT_TRUE(dialog);
  m_desktop.ClickAt(dialog, kMyApplicationBrowseX, kMyApplicationBrowseY);
  const unsigned long picker = WaitForDialog("Choose a program");
  ASSERT_TRUE(picker) << "the system's file picker opens";
  ASSERT_TRUE(WaitUntil([&] { return m_desktop.HasFocus(picker); }, 30s));
  m_desktop.Type(windowsPath);
  m_desktop.PressKeys({"Return"});
  ASSERT_TRUE(WaitForDialogGone("Choose a program"));
  m_desktop.ClickAt(dialog, kMyApplicationOkX, kMyApplicationOkY);
  ASSERT_TRUE(WaitForDialogGone("My application"));
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(SettingsFile()).find("appPath=\"" + windowsPath + "\"") != std::string::npos; }, 20s))
      << "the chosen program's full path, as Windows writes it: " << ReadFile(SettingsFile());

  m_remote->Send("press media1\nrelease media1");
  EXPECT_TRUE(WaitUntil([&] { return ProcessesRunning("slides.exe") == 1; }, 30s)) << "the key starts it";
}

// --- the overlays ----------------------------------------------------------------------------

TEST_F(WindowsE2e, ThePointerShowsItsImageAtTheCursorAndTaskkillEndsIt) {
  const fs::path image = m_scratch.Path() / "red.png";
  QImage red(40, 40, QImage::Format_ARGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(QString::fromStdString(image.string())));
  m_desktop.MovePointer(500, 400);

  Child* pointer = m_wine->Start({Exe("VtaPointer.exe").string(), "Z:" + std::regex_replace(image.string(), std::regex("/"), "\\\\")});
  ASSERT_TRUE(pointer);
  const auto [x, y] = m_desktop.PointerPosition();
  std::optional<Rgb> atCursor;
  const ::Window root = DefaultRootWindow(m_desktop.X());
  EXPECT_TRUE(WaitUntil([&] {
    atCursor = m_desktop.Pixel(root, x, y);
    return atCursor && Near(*atCursor, 255, 0, 0, 40);
  }, 60s)) << "the image's colour at the cursor";
  if (!kScreenshots.empty()) {
    EXPECT_TRUE(SaveScreenshot(m_desktop.X(), kScreenshots / "windows-pointer.png"));
  }

  EXPECT_EQ(m_wine->Run({"taskkill.exe", "/F", "/IM", "VtaPointer.exe"}), 0);
  EXPECT_EQ(pointer->Wait(30s).has_value(), true) << "taskkill.exe ends it";
}

// Over the main window, the pointer's image shows above it, and a click at the cursor goes
// through the image to the check box beneath.
TEST_F(WindowsE2e, ThePointerStaysAboveTheWindowsAndLetsClicksThrough) {
  Child* veltrio = m_wine->Start({Exe("veltrio.exe").string()});
  ASSERT_TRUE(veltrio);
  const unsigned long window = WaitForShownMainWindow(*veltrio);
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitForPage(window, "Settings"));
  const Rect frame = m_desktop.Geometry(window);
  m_desktop.MovePointer(frame.x + kLaunchStartX, frame.y + kLaunchStartY);

  const fs::path image = m_scratch.Path() / "red.png";
  QImage red(40, 40, QImage::Format_ARGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(QString::fromStdString(image.string())));
  Child* pointer = m_wine->Start({Exe("VtaPointer.exe").string(), "Z:" + std::regex_replace(image.string(), std::regex("/"), "\\\\")});
  ASSERT_TRUE(pointer);
  const auto [x, y] = m_desktop.PointerPosition();
  const ::Window root = DefaultRootWindow(m_desktop.X());
  ASSERT_TRUE(WaitUntil([&] {
    const std::optional<Rgb> atCursor = m_desktop.Pixel(root, x, y);
    return atCursor && Near(*atCursor, 255, 0, 0, 40);
  }, 60s)) << "the image shows above the main window";

  m_desktop.Click(x, y);
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(SettingsFile()).find("m_blaunchstart=\"1\"") != std::string::npos; }, 20s))
      << "the click reaches the check box beneath the image";
  m_desktop.Click(x, y);  // and leaves the prefix's Run value as it was
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(SettingsFile()).find("m_blaunchstart=\"0\"") != std::string::npos; }, 20s));
  EXPECT_EQ(m_wine->Run({"taskkill.exe", "/F", "/IM", "VtaPointer.exe"}), 0);
}

TEST_F(WindowsE2e, TheAirVolumeShowsItsScaleAtTheRightEdge) {
  // Wine's audio goes to the run's sound server; without one it has no endpoint, and the program
  // leaves at once, as it does on Windows without one.
  Child::Options pactl;
  pactl.argv = {"pactl", "info"};
  std::string error;
  auto answer = Child::Start(pactl, &error);
  VELTRIO_NEED_SERVER(answer && answer->Wait(30s) == 0 ? "" : "no sound server answers (PULSE_SERVER)");
  Child* volume = m_wine->Start({Exe("VtaGyroVol.exe").string()});
  ASSERT_TRUE(volume);
  unsigned long window = 0;
  ASSERT_TRUE(WaitUntil([&] {
    for (unsigned long candidate : m_desktop.WindowsOf(volume->Pid()))
      if (m_desktop.Viewable(candidate)) window = candidate;
    return window != 0;
  }, 60s)) << "the scale shows";
  const Rect frame = m_desktop.Geometry(window);
  EXPECT_GT(frame.x + frame.width, 1280 - 80) << "at the right edge";
  EXPECT_GT(frame.height, 200);
  // The scale and its button are blue; the frame around them is see-through. It is painted a
  // moment after it shows.
  EXPECT_TRUE(WaitUntil([&] { return BluePixels(m_desktop.X(), window) > 2000; }, 60s))
      << "the scale is drawn: " << BluePixels(m_desktop.X(), window) << " blue pixels";
  if (!kScreenshots.empty()) {
    EXPECT_TRUE(SaveScreenshot(m_desktop.X(), kScreenshots / "windows-air-volume.png"));
  }
  EXPECT_EQ(m_wine->Run({"taskkill.exe", "/F", "/IM", "VtaGyroVol.exe"}), 0);
  EXPECT_TRUE(volume->Wait(30s).has_value());
}

TEST_F(WindowsE2e, MovingThePointerChangesTheVolume) {
  GTEST_SKIP() << "Wine's IAudioEndpointVolume implements no level setting (E_NOTIMPL, as volume_windows_test "
                  "shows) and its winmm mixer has no speakers line, so no motion can change the volume under Wine; "
                  "the scale's place is tested above and its motion end to end in the Linux build";
}

}  // namespace
