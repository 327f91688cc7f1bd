// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/autostart.h"
#include "platform/windows/autostart.h"

#include "platform/log.h"
#include "platform/utf.h"
#include "win32_windows.h"

namespace platform {
namespace {

constexpr const char* kCategory = category::kAutostart;

// Builds the warning from the operation and the entry's full registry path, turned into UTF-8, and
// passes the registry status on as a Win32 error code.
void LogFailure(const char* operation, LSTATUS status) {
  LogWarning(kCategory, win32::Failure(std::string(operation) + " " + ToUtf8(FromPath(AutostartEntryPath())),
                                       static_cast<DWORD>(status)));
}

}  // namespace

// Gives the command the Run entry holds: the executable in quotes, then -boot; for example
// C:/Apps/v.exe gives "C:\Apps\v.exe" -boot.
std::wstring RunCommand(const std::filesystem::path& executable) {
  // Windows' own separators, whatever the caller's path used (Qt gives forward slashes).
  const std::wstring path = std::filesystem::path(executable).make_preferred().native();
  // A quote would end the quoting early and a line break would split the command, so such paths
  // give an empty command, which SetLaunchAtStart takes as failure.
  if (path.empty() || path.find_first_of(L"\"\r\n") != std::wstring::npos) return {};
  return L"\"" + path + L"\" -boot";
}

std::filesystem::path AutostartEntryPath() {
  // Used only in log messages; it reads as HKEY_CURRENT_USER\, then kRunKey, then kRunValueName.
  return std::filesystem::path(L"HKEY_CURRENT_USER\\") / kRunKey / kRunValueName;
}

bool IsLaunchAtStartRegistered() {
  // Room for one character and its terminator: only whether the value is empty matters.
  wchar_t data[2] = {};
  DWORD size = sizeof data;
  // Only whether the value starts with a character matters: a longer one reads as "more data".
  const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kRunKey, kRunValueName, RRF_RT_REG_SZ, nullptr, data, &size);
  if (status == ERROR_MORE_DATA) return true;
  // A missing value, a value of another type or an empty string all count as not registered.
  return status == ERROR_SUCCESS && data[0] != L'\0';
}

bool SetLaunchAtStart(bool enable, const std::filesystem::path& executable) {
  if (!enable) {
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
    // Without the key the value cannot exist.
    if (status == ERROR_FILE_NOT_FOUND) return true;  // nothing to disable
    if (status != ERROR_SUCCESS) {
      LogFailure("open", status);
      return false;
    }
    status = RegDeleteValueW(key, kRunValueName);
    // The key is closed before the status is checked, so no return leaves it open.
    RegCloseKey(key);
    // A value that is already gone is success, so disabling twice is harmless.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
      LogFailure("remove", status);
      return false;
    }
    return true;
  }
  const std::wstring command = RunCommand(executable);
  if (command.empty()) return false;
  HKEY key = nullptr;
  // Opens the Run key, or creates it when this user has none yet.
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) {
    LogFailure("open", status);
    return false;
  }
  // The size is in bytes and counts the terminating null, as REG_SZ needs: a 20-character command
  // is 42 bytes.
  status = RegSetValueExW(key, kRunValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                          static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) {
    LogFailure("write", status);
    return false;
  }
  return true;
}

}  // namespace platform
