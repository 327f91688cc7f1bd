// SPDX-License-Identifier: GPL-3.0-or-later
// VtaPointer as a process on an X server of the test's own: which image it shows for which
// arguments, where it finds its resource file, what it stores, and that it ends on SIGTERM.

#include <gtest/gtest.h>

#include <QImage>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PrivateXServer.h"

// The test's own environment; Start copies it for the child, leaving out a few variables.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Width and height in pixels of the program's window. WaitForWindow recognises the window by this
// size, and half of it, 94, is the distance from the window's corner to its centre.
constexpr int kSide = 188;

// What WhatItShows can tell apart at the sampled pixel. Nothing covers every other colour, and
// also an image that could not be read within the time allowed.
enum class Shows { Red, Green, Nothing };

class PointerProgram : public ::testing::Test {
 protected:
  // One X server serves the whole suite, so each test skips the server's start. The later Start
  // call in SetUp reads Display() and Error() to see whether it worked.
  static void SetUpTestSuite() {
    s_server = new testsupport::PrivateXServer;
    s_server->Start("1024x768x24");
  }
  static void TearDownTestSuite() {
    delete s_server;
    s_server = nullptr;
  }

  void SetUp() override {
    // An empty display name means the server did not start; its error text then explains the
    // failure.
    ASSERT_FALSE(s_server->Display().empty()) << s_server->Error();
    m_display = XOpenDisplay(s_server->Display().c_str());
    ASSERT_NE(m_display, nullptr);
    // mkdtemp replaces the six X characters in place, so afterwards pattern holds the created
    // folder's name.
    char pattern[] = "/tmp/vtapointer-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    // Two 20-by-20 images in the test's folder. Green is the one tests expect to see; blue is only
    // ever a second argument, which must not be shown.
    for (auto [name, colour] : {std::pair{"green.png", Qt::green}, {"blue.png", Qt::blue}}) {
      QImage image(20, 20, QImage::Format_ARGB32);
      image.fill(colour);
      ASSERT_TRUE(image.save(QString::fromStdString((m_dir / name).string())));
    }
    // The program centres itself on the cursor.
    XWarpPointer(m_display, None, DefaultRootWindow(m_display), 0, 0, 0, 0, 400, 300);
    // XSync makes the warp reach the server before any program is started and reads the cursor
    // position.
    XSync(m_display, False);
  }

  void TearDown() override {
    // A program that a test did not end through Terminate is still running here. SIGKILL and
    // waitpid end and reap it, so it does not outlive its test.
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_display) XCloseDisplay(m_display);
    // The folder holds the images, the config folder and any copied programs, so remove_all takes
    // all of them.
    fs::remove_all(m_dir);
  }

  void Start(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> env;
    // Keeps every variable except those that choose a display, a Qt platform or a settings folder.
    // The child then sees only this test's X server and folder.
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0 &&
          entry.rfind("WAYLAND_DISPLAY=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0) {
        env.push_back(entry);
      }
    }
    env.push_back("DISPLAY=" + s_server->Display());
    env.push_back("XDG_CONFIG_HOME=" + (m_dir / "config").string());
    env.push_back("QT_QPA_PLATFORM=xcb");
    // argv[0] is the program path itself, followed by the caller's arguments.
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> argp, envp;
    // argp and envp point into the strings of argv and env, which stay alive until posix_spawn has
    // copied them.
    for (std::string& a : argv) argp.push_back(a.data());
    for (std::string& e : env) envp.push_back(e.data());
    argp.push_back(nullptr);
    envp.push_back(nullptr);
    // posix_spawn takes program as a path and does not search PATH. A nonzero result fails the
    // test, and m_pid is then not a started child.
    ASSERT_EQ(posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argp.data(), envp.data()), 0);
  }

  // The program's window once it is on the screen, or 0.
  Window WaitForWindow() {
    const auto deadline = std::chrono::steady_clock::now() + 20s;  // a busy machine starts it slowly
    while (std::chrono::steady_clock::now() < deadline) {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      Window found = 0;
      // Only direct children of the root are searched. The first viewable window that is exactly
      // kSide by kSide is taken as the program's window.
      if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
          XWindowAttributes a;
          if (XGetWindowAttributes(m_display, children[i], &a) && a.map_state == IsViewable &&
              a.width == kSide && a.height == kSide) {
            found = children[i];
          }
        }
        // XQueryTree allocates the list of children, so it is freed on every pass, including
        // passes that found nothing.
        if (children) XFree(children);
      }
      if (found) return found;
      std::this_thread::sleep_for(50ms);
    }
    return 0;
  }

  // What the window shows a few pixels right of its centre, where the pointer image is: the
  // first colour seen. A colour is waited for as long as a busy machine may take to paint it;
  // that nothing shows is watched for 3 s.
  Shows WhatItShows(Window window, Shows expected) {
    Shows shows = Shows::Nothing;
    // When Nothing is expected, the loop can only run out its 3 s. When a colour is expected, it
    // ends as soon as any colour is recognised, within 20 s.
    const auto deadline = std::chrono::steady_clock::now() + (expected == Shows::Nothing ? 3s : 20s);
    while (shows == Shows::Nothing && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(100ms);
      XImage* image = XGetImage(m_display, window, 0, 0, kSide, kSide, AllPlanes, ZPixmap);
      if (!image) continue;
      // (98, 94) is four pixels right of the window's centre at (94, 94).
      const unsigned long pixel = XGetPixel(image, 98, 94);
      XDestroyImage(image);
      // The shifts read the pixel as 8 bits each of red, green and blue, from high to low.
      const unsigned red = (pixel >> 16) & 0xff, green = (pixel >> 8) & 0xff, blue = pixel & 0xff;
      // The bounds leave room for blending. For example, 0x00FF00 gives red 0, green 255 and blue
      // 0, so it counts as Green. A blue pixel matches neither test and reads as Nothing.
      if (red > 150 && green < 120 && blue < 120) shows = Shows::Red;
      if (green > 150 && red < 60 && blue < 60) shows = Shows::Green;
    }
    return shows;
  }

  QPoint Position(Window window) {
    int x = 0, y = 0;
    Window child = 0;
    // Translating the window's origin into root coordinates gives its place on the screen,
    // whatever window it is parented to.
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    return {x, y};
  }

  // Ends the program as the configuration program does; true when SIGTERM ended it.
  bool Terminate() {
    // After SIGTERM, the loop polls up to 100 times, 50 ms apart, so about 5 s in all.
    kill(m_pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        // Clearing m_pid once the child is reaped keeps TearDown from killing a pid that no longer
        // belongs to it.
        m_pid = 0;
        // True only if SIGTERM itself ended the child. An exit after handling the signal counts as
        // false, whatever its status.
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
      }
      std::this_thread::sleep_for(50ms);
    }
    // The child is still running here, so m_pid stays set and TearDown kills it.
    return false;
  }

  // Reads the whole file as text; a file that cannot be opened gives an empty string.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Static, so every test of the suite shares the server that SetUpTestSuite started.
  static inline testsupport::PrivateXServer* s_server = nullptr;
  Display* m_display = nullptr;
  fs::path m_dir;
  pid_t m_pid = 0;
};

TEST_F(PointerProgram, ShowsTheImageOfItsFirstArgument) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    Shows shows;
  };
  const Case cases[] = {
      {"no argument: the built-in image", {}, Shows::Red},
      {"an image file", {"green.png"}, Shows::Green},
      {"several arguments: the first", {"green.png", "blue.png", "--other"}, Shows::Green},
      {"a file that does not exist: no image", {"missing.png"}, Shows::Nothing},
  };
  // Each case starts its own program and must end it before the next case. Terminate clears m_pid
  // in between.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments;
    for (const std::string& a : c.arguments)
      arguments.push_back(a.rfind("--", 0) == 0 ? a : (m_dir / a).string());
    Start(VELTRIO_POINTER_PROGRAM, arguments);
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u);
    // The cursor was put at (400, 300) in SetUp, so a 188-pixel window centred on it has its
    // corner at (306, 206).
    EXPECT_EQ(Position(window), QPoint(400 - 94, 300 - 94));
    EXPECT_EQ(WhatItShows(window, c.shows), c.shows);
    EXPECT_TRUE(Terminate());
  }
}

// Copies the program into prefix/bin and the resource file into prefix/share/veltrio. The red
// built-in image shows only if the program finds the resource file in that layout.
TEST_F(PointerProgram, InstalledItFindsTheResourceFileInTheSharedDataFolder) {
  const fs::path prefix = m_dir / "prefix";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share/veltrio");
  fs::copy_file(VELTRIO_POINTER_PROGRAM, prefix / "bin/VtaPointer");
  fs::copy_file(VELTRIO_OVERLAY_RCC, prefix / "share/veltrio/veltrio.rcc");
  Start((prefix / "bin/VtaPointer").string(), {});
  const Window window = WaitForWindow();
  ASSERT_NE(window, 0u);
  EXPECT_EQ(WhatItShows(window, Shows::Red), Shows::Red);
  EXPECT_TRUE(Terminate());
}

// With no resource file anywhere near the copy, the program must still open its window, but it
// shows no image.
TEST_F(PointerProgram, WithoutItsResourceFileItStillStarts) {
  const fs::path bin = m_dir / "alone";
  fs::create_directories(bin);
  fs::copy_file(VELTRIO_POINTER_PROGRAM, bin / "VtaPointer");
  Start((bin / "VtaPointer").string(), {});
  const Window window = WaitForWindow();
  ASSERT_NE(window, 0u);
  EXPECT_EQ(WhatItShows(window, Shows::Nothing), Shows::Nothing);
  EXPECT_TRUE(Terminate());
}

TEST_F(PointerProgram, StoresTheResourceFileNameAndLeavesTheTranslationAlone) {
  // This settings file lies under the XDG_CONFIG_HOME that Start sets, so the program's settings
  // go to the test's folder.
  const fs::path store = m_dir / "config/Spindra/VTaPointer.conf";
  fs::create_directories(store.parent_path());
  // Seeds another resourceFile and a langFile, so the test can see that the first is replaced and
  // the second is kept.
  std::ofstream(store) << "[General]\nlangFile=kept\nresourceFile=other.rcc\n";
  Start(VELTRIO_POINTER_PROGRAM, {});
  ASSERT_NE(WaitForWindow(), 0u);
  // Written at start, so that ending from outside loses nothing.
  const std::string stored = Read(store);
  EXPECT_NE(stored.find("resourceFile=veltrio.rcc"), std::string::npos) << stored;
  EXPECT_NE(stored.find("langFile=kept"), std::string::npos) << stored;
  EXPECT_TRUE(Terminate());
}

}  // namespace
