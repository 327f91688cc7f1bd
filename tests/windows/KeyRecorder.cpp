// SPDX-License-Identifier: GPL-3.0-or-later
// Started by the Windows end-to-end tests as the program in front, as a presenter's slides are:
// a window titled "Veltrio key recorder" that writes every key it gets to the file its one
// argument names, "down N" or "up N" with the virtual-key code N, one line each, written through
// at once so that a reader outside sees every key as it comes.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>

namespace {

HANDLE g_file = INVALID_HANDLE_VALUE;

void Record(const char* transition, WPARAM key) {
  char line[32];
  const int length = std::snprintf(line, sizeof line, "%s %u\n", transition, static_cast<unsigned>(key));
  DWORD written = 0;
  WriteFile(g_file, line, static_cast<DWORD>(length), &written, nullptr);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      Record("down", wParam);
      return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      Record("up", wParam);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments || count != 2) return 2;
  g_file = CreateFileW(arguments[1], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       FILE_FLAG_WRITE_THROUGH, nullptr);
  LocalFree(arguments);
  if (g_file == INVALID_HANDLE_VALUE) return 1;

  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = L"VeltrioKeyRecorder";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Veltrio key recorder", WS_OVERLAPPEDWINDOW,
                                100, 100, 400, 200, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  CloseHandle(g_file);
  return 0;
}
