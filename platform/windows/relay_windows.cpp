// SPDX-License-Identifier: GPL-3.0-or-later
#include "relay_windows.h"

#include "platform/log.h"
#include "win32_windows.h"

#include <ws2tcpip.h>

#include <chrono>

namespace platform::relay {
namespace {

bool StartWinsock(const char* category) {
  // WSAStartup runs once per process, and its result is kept. A failure is logged again on every
  // later call.
  static const int started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) LogWarning(category, win32::Failure("start Winsock", static_cast<DWORD>(started)));
  return started == 0;
}

}  // namespace

std::unique_ptr<Connection> Connection::Open(const std::vector<std::uint8_t>& request, const char* category) {
  const int port = Port();
  // A port of 0 means no relay is set, so no connection is attempted.
  if (port == 0 || !StartWinsock(category)) return nullptr;
  SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET) {
    LogWarning(category, win32::Failure("open a socket to the device relay", WSAGetLastError()));
    return nullptr;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const BOOL noDelay = TRUE;  // reports are small and wanted at once
  // Its result is ignored; a socket without the option still works.
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
  if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    LogWarning(category, win32::Failure("connect to the device relay on port " + std::to_string(port), WSAGetLastError()));
    closesocket(socket);
    return nullptr;
  }
  HANDLE readable = WSACreateEvent();
  // Manual reset: once Cancel sets it, it stays set, so every later Receive returns Cancelled.
  HANDLE cancel = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::unique_ptr<Connection> connection(new Connection(socket, readable, cancel));
  // WSAEventSelect makes the socket non-blocking, and both Send and Receive depend on that. On any
  // failure, the unique_ptr's destructor closes the socket and whichever events were created.
  if (readable == WSA_INVALID_EVENT || !cancel || WSAEventSelect(socket, readable, FD_READ | FD_CLOSE) != 0 ||
      !connection->Send(request)) {
    LogWarning(category, win32::Failure("talk to the device relay", WSAGetLastError()));
    return nullptr;
  }
  return connection;
}

Connection::Connection(SOCKET socket, HANDLE readable, HANDLE cancel)
    : m_socket(socket), m_readable(readable), m_cancel(cancel) {}

Connection::~Connection() {
  closesocket(m_socket);
  if (m_readable != WSA_INVALID_EVENT) WSACloseEvent(m_readable);
  if (m_cancel) CloseHandle(m_cancel);
}

bool Connection::TakeFrame(std::vector<std::uint8_t>* frame, bool* tooLong) {
  if (m_pending.size() < 4) return false;
  std::size_t size = 0;
  for (int i = 0; i < 4; ++i) size |= std::size_t(m_pending[i]) << (8 * i);
  // A zero length is refused along with oversized ones, so every frame returned has a kind byte at
  // [0]. Example: pending bytes 05 00 00 00 followed by five bytes yield a 5-byte frame, and 9
  // bytes are erased.
  if (size == 0 || size > kRelayMaxFrame) return *tooLong = true, false;
  if (m_pending.size() < 4 + size) return false;
  frame->assign(m_pending.begin() + 4, m_pending.begin() + 4 + static_cast<std::ptrdiff_t>(size));
  m_pending.erase(m_pending.begin(), m_pending.begin() + 4 + static_cast<std::ptrdiff_t>(size));
  return true;
}

Connection::Result Connection::Receive(std::vector<std::uint8_t>* frame, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  // A negative timeout means waiting without limit, and the deadline is then never read.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    // Cancellation is checked before buffered frames, so nothing is delivered after Cancel.
    if (WaitForSingleObject(m_cancel, 0) == WAIT_OBJECT_0) return Result::Cancelled;
    bool tooLong = false;
    if (TakeFrame(frame, &tooLong)) return Result::Frame;
    // After a bad length the stream cannot be resynchronised, so it is reported as closed.
    if (tooLong) return Result::Closed;
    // Reset before reading: a recv that finds nothing re-arms the event for the next data.
    WSAResetEvent(m_readable);
    char buffer[4096];
    const int got = recv(m_socket, buffer, sizeof buffer, 0);
    if (got > 0) {
      m_pending.insert(m_pending.end(), buffer, buffer + got);
      continue;
    }
    // A result of 0 means the relay closed the connection. Any error other than WSAEWOULDBLOCK
    // also ends it.
    if (got == 0 || WSAGetLastError() != WSAEWOULDBLOCK) return Result::Closed;
    DWORD wait = INFINITE;
    if (timeoutMs >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return Result::Timeout;
      wait = static_cast<DWORD>(left);
    }
    const HANDLE events[2] = {m_readable, m_cancel};
    // FD_CLOSE signals the same event as data. The next recv then returns 0 and gives Closed.
    const DWORD woke = WaitForMultipleObjects(2, events, FALSE, wait);
    if (woke == WAIT_TIMEOUT) return Result::Timeout;
    if (woke == WAIT_OBJECT_0 + 1) return Result::Cancelled;
    // WAIT_FAILED or an abandoned wait ends the connection.
    if (woke != WAIT_OBJECT_0) return Result::Closed;
  }
}

bool Connection::Send(const std::vector<std::uint8_t>& frame) {
  std::size_t sent = 0;
  while (sent < frame.size()) {
    const int wrote = send(m_socket, reinterpret_cast<const char*>(frame.data() + sent), static_cast<int>(frame.size() - sent), 0);
    if (wrote > 0) {
      sent += static_cast<std::size_t>(wrote);
      continue;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
    // The socket is non-blocking once it has an event: wait until it takes more.
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(m_socket, &writable);
    timeval limit{10, 0};
    // Each wait for room to write is limited to 10 seconds. A timeout or error fails the whole
    // send.
    if (select(0, nullptr, &writable, nullptr, &limit) != 1) return false;
  }
  return true;
}

// Cancel only sets the event, so another thread can call it while Receive is waiting.
void Connection::Cancel() { SetEvent(m_cancel); }

std::vector<std::uint8_t> Ask(const std::vector<std::uint8_t>& request, const char* category, int timeoutMs) {
  std::vector<std::uint8_t> answer;
  const auto connection = Connection::Open(request, category);
  // Any failure returns an empty answer. Otherwise the answer is the whole first frame, with its
  // kind byte at [0].
  if (connection && connection->Receive(&answer, timeoutMs) != Connection::Result::Frame) answer.clear();
  return answer;
}

std::unique_ptr<MouseRelayThread> MouseRelayThread::Start(Callback callback, const char* category) {
  auto connection = Connection::Open(FrameWriter(kRelayMice).Frame(), category);
  if (!connection) return nullptr;
  return std::unique_ptr<MouseRelayThread>(new MouseRelayThread(std::move(connection), std::move(callback)));
}

MouseRelayThread::MouseRelayThread(std::unique_ptr<Connection> connection, Callback callback)
    : m_connection(std::move(connection)), m_callback(std::move(callback)), m_thread([this] { Run(); }) {}

MouseRelayThread::~MouseRelayThread() {
  // Cancel wakes the blocked Receive, Run's loop ends, and join then returns.
  m_connection->Cancel();
  m_thread.join();
}

void MouseRelayThread::Run() {
  std::vector<std::uint8_t> frame;
  while (m_connection->Receive(&frame, -1) == Connection::Result::Frame) {
    // TakeFrame never returns an empty frame, so reading frame[0] is in range.
    if (frame[0] != kRelayMouse) continue;
    FrameReader in(frame.data() + 1, frame.size() - 1);
    RelayedMouse report;
    report.dx = static_cast<std::int32_t>(in.U32());
    report.dy = static_cast<std::int32_t>(in.U32());
    report.buttonFlags = in.U16();
    const std::vector<std::uint8_t> path = in.Rest();
    report.device.assign(path.begin(), path.end());
    // The payload needs at least 10 bytes (dx 4, dy 4, flags 2). A shorter frame leaves ok false
    // and is dropped, and the path may be empty.
    if (in.ok()) m_callback(report);
  }
}

}  // namespace platform::relay
