// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files.h"

#include "platform/log.h"
#include "platform/utf.h"
#include "win32_windows.h"

#include <algorithm>
#include <cwctype>
#include <random>
#include <string>

namespace platform {
namespace {

constexpr const char* kCategory = category::kFiles;

void LogFailure(const char* operation, const std::filesystem::path& path, DWORD error) {
  LogWarning(kCategory, win32::Failure(std::string(operation) + " " + ToUtf8(path.native()), error));
}

// Writes everything, across short writes.
bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

// A write's temporary file is named as mkstemp names it on Linux: the file's name, a dot and six
// letters or digits, so that RemoveInterruptedWrites knows what an interrupted write left.
constexpr std::size_t kTemporaryLetters = 6;

bool IsTemporaryOf(const std::wstring& name, const std::wstring& file) {
  if (name.size() != file.size() + 1 + kTemporaryLetters || _wcsnicmp(name.c_str(), (file + L".").c_str(), file.size() + 1) != 0)
    return false;
  return std::all_of(name.end() - kTemporaryLetters, name.end(), [](wchar_t c) { return c < 0x80 && std::iswalnum(c); });
}

// Creates a new, empty temporary file beside `path`, open for writing; its name in `temp`.
win32::UniqueHandle CreateTemporaryBeside(const std::filesystem::path& path, std::filesystem::path* temp) {
  static constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random{std::random_device{}() ^ GetCurrentProcessId()};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kLetters) - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring name = path.native() + L".";
    for (std::size_t i = 0; i < kTemporaryLetters; ++i) name += kLetters[pick(random)];
    win32::UniqueHandle file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file || GetLastError() != ERROR_FILE_EXISTS) {
      *temp = name;
      return file;
    }
  }
  return {};
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& link, std::string_view bytes) {
  if (link.empty()) return false;
  // A file that is a symbolic link is replaced where it really lives, as on Linux.
  std::error_code error;
  std::filesystem::path path = link;
  if (std::filesystem::is_symlink(link, error)) {
    path = std::filesystem::weakly_canonical(link, error);
    if (error) {
      LogWarning(kCategory, "resolve " + ToUtf8(link.native()) + ": " + error.message());
      return false;
    }
  }
  // A new, uniquely named file beside the target, so that the move below stays on one volume.
  std::filesystem::path temp;
  win32::UniqueHandle file = CreateTemporaryBeside(path, &temp);
  if (!file) {
    LogFailure("create a temporary file beside", path, GetLastError());
    return false;
  }
  bool ok = WriteAll(file.get(), bytes) && FlushFileBuffers(file.get());
  DWORD failure = GetLastError();
  file.reset();
  // Replaces the old file in one step: a reader sees the old contents or the new, never a mix.
  // ReplaceFileW keeps the old file's attributes and security and refuses a file that may not be
  // replaced (read-only, or held open by a program that does not share it); a file that is not
  // there yet is moved into place.
  if (ok) {
    const bool replaced = std::filesystem::exists(path, error)
                              ? ReplaceFileW(path.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                              : MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!replaced) {
      ok = false;
      failure = GetLastError();
    }
  }
  if (!ok) {
    LogFailure("write", path, failure);
    DeleteFileW(temp.c_str());
    return false;
  }
  return true;
}

int RemoveInterruptedWrites(const std::filesystem::path& link) {
  if (link.empty()) return 0;
  std::error_code error;
  std::filesystem::path path = link;
  if (std::filesystem::is_symlink(link, error)) {
    path = std::filesystem::weakly_canonical(link, error);
    if (error) return 0;
  }
  const std::wstring file = path.filename().native();
  int removed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), error)) {
    std::error_code typeError;
    if (!IsTemporaryOf(entry.path().filename().native(), file) || !entry.is_regular_file(typeError)) continue;
    if (DeleteFileW(entry.path().c_str())) {
      ++removed;
      LogWarning(kCategory, "removed " + ToUtf8(entry.path().native()) + ", left by an interrupted write");
    } else {
      LogFailure("remove", entry.path(), GetLastError());
    }
  }
  return removed;
}

}  // namespace platform
