// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Private to the Windows backends: a connection to the device relay (platform/windows/hid_relay.h),
// which the HID, hotplug, raw mouse and raw pointer backends use instead of the system while
// VELTRIO_DEVICE_RELAY is set.
//
// Thread: one thread receives and one sends at a time; Cancel may be called from any thread.
// Failure: Open gives null (logged) when the relay does not answer; a connection that breaks
// reads as Closed.

#include "platform/windows/hid_relay.h"

#include <winsock2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace platform::relay {

class Connection {
 public:
  // Connects to the relay and sends `request` (a whole frame); null when either fails, logged
  // under `category`.
  static std::unique_ptr<Connection> Open(const std::vector<std::uint8_t>& request, const char* category);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  enum class Result { Frame, Timeout, Cancelled, Closed };
  // Waits up to timeoutMs (negative: without limit) for the next frame; *frame is its payload,
  // kind first. A frame longer than kRelayMaxFrame closes the connection.
  Result Receive(std::vector<std::uint8_t>* frame, int timeoutMs);
  // Sends a whole frame; false once the connection is closed.
  bool Send(const std::vector<std::uint8_t>& frame);
  // Makes the running Receive, and every later one, return Cancelled.
  void Cancel();

 private:
  Connection(SOCKET socket, HANDLE readable, HANDLE cancel);
  // A whole frame from the front of m_pending, if one is there.
  bool TakeFrame(std::vector<std::uint8_t>* frame, bool* tooLong);

  SOCKET m_socket;
  HANDLE m_readable;  // WSAEventSelect's event: data or the end arrived
  HANDLE m_cancel;    // manual reset, set for good by Cancel
  std::vector<std::uint8_t> m_pending;
};

// One request answered by one frame: its payload, or nothing when the relay does not answer
// within `timeoutMs`.
std::vector<std::uint8_t> Ask(const std::vector<std::uint8_t>& request, const char* category, int timeoutMs = 10000);

// One report of the remote's mouse as the relay forwards it.
struct RelayedMouse {
  std::string device;  // the interface path of the mouse's node
  int dx = 0;
  int dy = 0;
  std::uint16_t buttonFlags = 0;  // RI_MOUSE_* press and release flags
};

// The remote's mouse reports (kRelayMice) on a thread of their own, until the object goes.
class MouseRelayThread {
 public:
  using Callback = std::function<void(const RelayedMouse& report)>;
  // Null (logged under `category`) when the relay does not answer.
  static std::unique_ptr<MouseRelayThread> Start(Callback callback, const char* category);
  // Stops and joins: no callback runs once this returns. Not from the callback.
  ~MouseRelayThread();

 private:
  MouseRelayThread(std::unique_ptr<Connection> connection, Callback callback);
  void Run();

  std::unique_ptr<Connection> m_connection;
  Callback m_callback;
  std::thread m_thread;
};

}  // namespace platform::relay
