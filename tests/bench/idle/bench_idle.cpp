// SPDX-License-Identifier: GPL-3.0-or-later
// bench_idle [--seconds N] [--veltrio PATH] [--window-manager] [--follow]
//
// On an Xvfb of its own with a tray host: starts veltrio with -boot and the remote attached
// (remote-sim in a process of its own, so that only veltrio is counted), and measures two spans
// of N seconds each (default 60): while the device chooser waits for a remote that has not
// reported its model, and at rest after the remote reported it and the chooser closed. Beside
// veltrio, over the same spans, runs a bare beat process: a process that wakes every 200 ms
// and sends 16 bytes to a socket, the least that five heartbeats a second can cost; it sends
// them to a simulated remote of its own, half a period after veltrio's. Prints,
// for each span:
//  - the CPU time of each process (every thread, from /proc/PID/task/*/schedstat, which counts
//    in nanoseconds) as a share of one core, and veltrio's as a multiple of the bare process's;
//  - the heartbeats the remote received and the CPU per heartbeat;
//  - how often each of veltrio's threads was scheduled per second.
// --window-manager puts openbox on the desktop for the span at rest (it keeps
// _NET_ACTIVE_WINDOW); --follow turns
// "Switch modes by program" on, with one rule, so that the program in front is watched: run
// with and without it on the same desktop to see what watching costs while nothing changes.
// Asserts nothing.

#include "E2eSupport.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace e2e;

struct ThreadTimes {
  std::string name;
  double cpuNs = 0;
  double runs = 0;  // times it was scheduled
};

// Every thread of `pid` by id.
std::map<std::string, ThreadTimes> Threads(pid_t pid) {
  std::map<std::string, ThreadTimes> threads;
  std::error_code error;
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : fs::directory_iterator(tasks, error)) {
    ThreadTimes times;
    std::ifstream(task.path() / "comm") >> times.name;
    double waited = 0;
    if (std::ifstream(task.path() / "schedstat") >> times.cpuNs >> waited >> times.runs)
      threads[task.path().filename().string()] = times;
  }
  return threads;
}

double ProcessCpuNs(const std::map<std::string, ThreadTimes>& threads) {
  double ns = 0;
  for (const auto& [tid, times] : threads) ns += times.cpuNs;
  return ns;
}

// The bare beat process: every 200 ms, on an absolute schedule that starts at `firstBeat`, one
// output report to the vendor node of a simulated remote of its own, the same kind of receiver
// veltrio's heartbeats go to. Ends with the object.
class BareBeat {
 public:
  BareBeat(const fs::path& vendorNode, timespec firstBeat) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0) return;
    if (vendorNode.native().size() >= sizeof address.sun_path) {
      ::close(fd);
      return;
    }
    std::strcpy(address.sun_path, vendorNode.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
      // The device root's framing: 'O', then the report id and the 16 bytes veltrio sends.
      const unsigned char beat[17] = {'O', 0x0A, 0x02, 0x5A, 0x01};
      for (timespec next = firstBeat;;) {
        ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        if (::send(fd, beat, sizeof beat, MSG_NOSIGNAL) < 0) ::_exit(0);
        next.tv_nsec += 200'000'000;
        if (next.tv_nsec >= 1'000'000'000) next.tv_sec += 1, next.tv_nsec -= 1'000'000'000;
      }
    }
    ::close(fd);
  }
  ~BareBeat() {
    if (m_pid > 0) ::kill(m_pid, SIGKILL), ::waitpid(m_pid, nullptr, 0);
  }
  pid_t Pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
};

timespec Monotonic() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

timespec Plus(timespec t, long ns) {
  t.tv_nsec += ns;
  t.tv_sec += t.tv_nsec / 1'000'000'000;
  t.tv_nsec %= 1'000'000'000;
  return t;
}

// The moment the simulated remote logged a heartbeat, found by watching its log grow; nullopt
// if none came within two seconds.
std::optional<timespec> NextHeartbeatSeen(const fs::path& log) {
  std::error_code error;
  const auto size = fs::file_size(log, error);
  const timespec giveUp = Plus(Monotonic(), 2'000'000'000);
  for (;;) {
    const timespec now = Monotonic();
    if (fs::file_size(log, error) != size) return now;
    if (now.tv_sec > giveUp.tv_sec || (now.tv_sec == giveUp.tv_sec && now.tv_nsec >= giveUp.tv_nsec))
      return std::nullopt;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

int ReceivedReports(const fs::path& log) {
  std::ifstream in(log);
  int count = 0;
  for (std::string line; std::getline(in, line);) count += line.rfind("received", 0) == 0;
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 60;
  std::string program = VELTRIO_PATH;
  bool windowManager = false, follow = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) seconds = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--veltrio" && i + 1 < argc) program = argv[++i];
    else if (arg == "--window-manager") windowManager = true;
    else if (arg == "--follow") follow = true;
    else {
      std::fprintf(stderr, "usage: bench_idle [--seconds N] [--veltrio PATH] [--window-manager] [--follow]\n");
      return 2;
    }
  }

  ScratchFolder scratch("bench-idle");
  const fs::path runtime = scratch.Path() / "runtime", config = scratch.Path() / "config";
  fs::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
  fs::create_directories(config);
  Desktop desktop;
  std::string error;
  if (!desktop.Start(scratch.Path(), &error)) {
    std::fprintf(stderr, "bench_idle: %s\n", error.c_str());
    return 1;
  }
  std::unique_ptr<Child> openbox;
  if (follow) {
    WriteFile(config / "Veltrio" / "global.xml",
              "<?xml version=\"1.0\"?>\n<modefollow enabled=\"1\" note=\"1\">\n"
              "\t<rule program=\"soffice.bin\" mode=\"3\" />\n</modefollow>\n");
  }
  const fs::path remoteLog = scratch.Path() / "remote-sim.log";
  auto remote = RemoteProcess::Start(REMOTE_SIM_PATH, remoteLog, false, &error);
  if (!remote) {
    std::fprintf(stderr, "bench_idle: %s\n", error.c_str());
    return 1;
  }
  auto options = [&](std::vector<std::string> args) {
    Child::Options o;
    o.argv = {program};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.env = {{"DISPLAY", desktop.Name()},
             {"XDG_RUNTIME_DIR", runtime.string()},
             {"XDG_CONFIG_HOME", config.string()},
             {"VELTRIO_DEVICE_ROOT", remote->Root().string()},
             {"QT_QPA_PLATFORM", "xcb"},
             {"WAYLAND_DISPLAY", std::nullopt},
             {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}};
    o.output = scratch.Path() / "veltrio.log";
    return o;
  };
  auto veltrio = Child::Start(options({"-boot"}), &error);
  if (!veltrio) {
    std::fprintf(stderr, "bench_idle: %s\n", error.c_str());
    return 1;
  }
  const bool attached = WaitUntil(
      [&] { return UnixSocketEnds(remote->VendorNode()) >= 2 && UnixSocketEnds(remote->MouseEventNode()) >= 2; }, 20s);
  if (!attached) {
    std::fprintf(stderr, "bench_idle: veltrio did not open the remote:\n%s\n", ReadFile(scratch.Path() / "veltrio.log").c_str());
    return 1;
  }
  // The bare process beats half a period after veltrio: side by side, the first of two
  // processes to wake an idle processor pays for waking it, so two beats close together would
  // make the ratio depend on which of them came first.
  const fs::path bareLog = scratch.Path() / "bare-remote-sim.log";
  auto bareRemote = RemoteProcess::Start(REMOTE_SIM_PATH, bareLog, false, &error);
  if (!bareRemote) {
    std::fprintf(stderr, "bench_idle: %s\n", error.c_str());
    return 1;
  }
  const std::optional<timespec> veltrioBeat = NextHeartbeatSeen(remoteLog);
  if (!veltrioBeat) {
    std::fprintf(stderr, "bench_idle: the remote received no heartbeat within 2 s:\n%s\n",
                 ReadFile(scratch.Path() / "veltrio.log").c_str());
    return 1;
  }
  BareBeat bare(bareRemote->VendorNode(), Plus(*veltrioBeat, 100'000'000));
  if (bare.Pid() <= 0) {
    std::fprintf(stderr, "bench_idle: the bare beat process did not start\n");
    return 1;
  }
  std::printf("veltrio: %s\nhidden (-boot) with the remote attached; beside it a bare 200 ms beat process,\n"
              "beating 100 ms after veltrio\n",
              program.c_str());
  std::printf("window manager: %s; switching modes by program: %s\n", windowManager ? "openbox" : "none",
              follow ? "on" : "off");

  // One span: veltrio's threads and the bare process, side by side.
  auto measure = [&](const char* what) {
    const auto before = Threads(veltrio->Pid());
    const double bareBefore = ProcessCpuNs(Threads(bare.Pid()));
    const int beatsBefore = ReceivedReports(remoteLog);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const auto after = Threads(veltrio->Pid());
    const double bareNs = ProcessCpuNs(Threads(bare.Pid())) - bareBefore;
    const int beats = ReceivedReports(remoteLog) - beatsBefore;

    double cpuNs = 0;
    std::printf("\n%s, %d s:\n", what, seconds);
    for (const auto& [tid, now] : after) {
      const auto then = before.find(tid);
      const ThreadTimes start = then == before.end() ? ThreadTimes{} : then->second;
      const double used = now.cpuNs - start.cpuNs, runs = now.runs - start.runs;
      cpuNs += used;
      std::printf("  thread %-16s %7.2f wake-ups/s, %8.3f ms CPU\n", now.name.c_str(), runs / seconds, used / 1e6);
    }
    std::printf("  heartbeats received: %d (%.2f/s), CPU per heartbeat (whole process / heartbeats): %.1f us\n", beats,
                double(beats) / seconds, beats ? cpuNs / 1e3 / beats : 0.0);
    std::printf("  veltrio:    %8.3f ms CPU = %.4f %% of a core\n", cpuNs / 1e6, 100.0 * cpuNs / 1e9 / seconds);
    std::printf("  bare beat:  %8.3f ms CPU = %.4f %% of a core\n", bareNs / 1e6, 100.0 * bareNs / 1e9 / seconds);
    std::printf("  ratio veltrio / bare beat: %.2f\n", bareNs > 0 ? cpuNs / bareNs : 0.0);
  };

  // The chooser that the newly opened remote brings up waits until the remote reports its
  // model, and closes itself a second after that; after that nothing is shown.
  auto chooser = [&] { return desktop.ShownWindowTitled(veltrio->Pid(), "Veltrio", 250); };
  if (!WaitUntil([&] { return chooser() != 0; }, 10s)) {
    std::fprintf(stderr, "bench_idle: no device chooser came up:\n%s\n", ReadFile(scratch.Path() / "veltrio.log").c_str());
    return 1;
  }
  std::this_thread::sleep_for(1s);
  measure("the device chooser waiting for the remote's model");
  if (!remote->Send("model 2") || !WaitUntil([&] { return chooser() == 0; }, 10s)) {
    std::fprintf(stderr, "bench_idle: the device chooser stays:\n%s\n", ReadFile(scratch.Path() / "veltrio.log").c_str());
    return 1;
  }
  // The window manager comes once the chooser has gone: it would take the chooser's window into
  // a frame of its own, where the look-up above does not find it.
  if (windowManager) {
    Child::Options o;
    o.argv = {"/usr/bin/openbox", "--sm-disable"};
    o.env = {{"DISPLAY", desktop.Name()}, {"HOME", scratch.Path().string()}};
    o.output = scratch.Path() / "openbox.log";
    openbox = Child::Start(o, &error);
    if (!openbox) {
      std::fprintf(stderr, "bench_idle: %s\n", error.c_str());
      return 1;
    }
  }
  std::this_thread::sleep_for(2s);
  measure("at rest: model reported, chooser closed");

  auto quit = Child::Start(options({"-x"}), &error);
  if (quit) quit->Wait(20s);
  veltrio->Wait(20s);
  return 0;
}
