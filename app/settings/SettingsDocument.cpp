// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsDocument.h"

#include "platform/files.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/utf.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

namespace {

// Category under which every warning in this file is logged.
constexpr const char* kCategory = "veltrio.settings";

// Collects pugixml's serialised output in memory, so that Save can hand the whole text to
// WriteFileAtomically in one call instead of letting pugixml write the file piece by piece.
struct StringWriter : pugi::xml_writer {
  std::string text;
  void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

// Local date and time as digits with a dash between the date and the time, used in the name of the
// copy kept aside. Two copies made within the same second get the same base name, so the loop in
// KeepUnreadableFileAside adds a counter.
std::string LocalTimestamp() {
  std::time_t now = std::time(nullptr);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", std::localtime(&now));
  return buffer;
}

// Space and the control characters tab through carriage return, the set C's isspace uses in the
// "C" locale, checked here without depending on the current locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

// Empty when the platform gives no settings folder. An empty path makes SettingsDocument stay
// empty, Save return false and RemoveInterruptedSettingsWrites return 0.
std::wstring GetSettingsFilePath() {
  const std::filesystem::path folder = platform::SettingsFolder();
  return folder.empty() ? std::wstring() : platform::FromPath(folder / "global.xml");
}

// An empty path or a missing file leaves the document empty and m_source as it was. A file that
// exists but fails to parse is marked Unreadable, so that Save keeps a copy of it before
// overwriting it. An error from exists counts as missing.
SettingsDocument::SettingsDocument(const std::wstring& path) : m_path(path) {
  if (path.empty()) return;
  std::error_code error;
  if (!std::filesystem::exists(platform::ToPath(path), error)) return;
  pugi::xml_parse_result result =
      m_document.load_file(platform::ToPath(path).c_str(), pugi::parse_default, pugi::encoding_auto);
  m_source = result ? Source::Parsed : Source::Unreadable;
  if (!result) {
    platform::LogWarning(kCategory, "cannot read " + platform::ToUtf8(path) + ": " + result.description() +
                                        " at offset " + std::to_string(result.offset));
  }
}

// Copies the file byte for byte to "<path>.unreadable-<timestamp>" and adds "-2" up to "-99" when
// that name is taken. False tells Save not to overwrite the original.
bool SettingsDocument::KeepUnreadableFileAside() {
  std::filesystem::path file = platform::ToPath(m_path);
  // The whole file or nothing: a copy cut short by a read error would lose what it keeps.
  std::error_code error;
  // When file_size fails, the buffer is sized 0 and the error check below ends the read before
  // anything is used.
  const auto size = std::filesystem::file_size(file, error);
  std::ifstream in(file, std::ios::binary);
  std::string bytes(error ? 0 : size, '\0');
  // The peek catches a file that grew between file_size and read: anything left after the expected
  // size counts as a failed read.
  if (error || !in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())) ||
      in.peek() != std::char_traits<char>::eof()) {
    platform::LogWarning(kCategory, "cannot read the unreadable settings file " + file.string() + " to keep it");
    return false;
  }
  // An empty file returns true without writing a copy, so Save goes on to overwrite it.
  if (bytes.empty()) return true;  // nothing worth keeping

  std::filesystem::path base = file;
  base += ".unreadable-" + LocalTimestamp();
  // Attempt 1 uses the base name and attempts 2 to 99 add "-2" to "-99". When all of them are
  // taken, false stops Save.
  for (int attempt = 1; attempt < 100; ++attempt) {
    std::filesystem::path aside = base;
    if (attempt > 1) aside += "-" + std::to_string(attempt);
    if (std::filesystem::exists(aside, error)) continue;
    if (!platform::WriteFileAtomically(aside, bytes)) return false;
    platform::LogWarning(kCategory, "kept the unreadable settings file as " + aside.string());
    return true;
  }
  return false;
}

// The number the platform reports for the leftovers of atomic writes next to the settings file,
// and 0 when there is no settings path.
int RemoveInterruptedSettingsWrites() {
  const std::wstring path = GetSettingsFilePath();
  return path.empty() ? 0 : platform::RemoveInterruptedWrites(platform::ToPath(path));
}

// Order matters: the unreadable original is copied aside before anything overwrites it. Only after
// a successful atomic write is the source marked Parsed, so a second Save makes no second copy.
// Any failure returns false with the file on disk unchanged.
bool SettingsDocument::Save() {
  if (m_path.empty()) return false;
  if (m_source == Source::Unreadable) {
    if (!KeepUnreadableFileAside()) return false;
  }
  StringWriter writer;
  m_document.save(writer, "\t", pugi::format_indent, pugi::encoding_auto);
  if (!platform::WriteFileAtomically(platform::ToPath(m_path), writer.text)) return false;
  m_source = Source::Parsed;  // what is on disk now is this document
  return true;
}

// Reads like atoi but never overflows: leading whitespace, an optional sign, then digits up to the
// first non-digit. Trailing text is ignored, and a null pointer or no digits gives 0. Examples:
// "12ab" gives 12, "3000000000" clamps to 2147483647, "-99999999999" gives -2147483648.
int32_t ParseSettingsInteger(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (IsSpace(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  // 2^31 is the magnitude of INT32_MIN. Capping at it keeps the most negative value exact and
  // stops a long run of digits from overflowing int64.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    magnitude = std::min<int64_t>(magnitude * 10 + (*p - '0'), kLimit);
  }
  int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

// A missing attribute reads as 0, the same as text without digits.
int32_t IntegerAttribute(const pugi::xml_node& node, const char* name) {
  pugi::xml_attribute attribute = node.attribute(name);
  return attribute ? ParseSettingsInteger(attribute.value()) : 0;
}

// A missing attribute reads as an empty string, because pugixml returns "" for the value of an
// empty attribute handle.
std::wstring TextAttribute(const pugi::xml_node& node, const char* name) {
  return platform::FromUtf8(node.attribute(name).value());
}

// Written as decimal text, which ParseSettingsInteger reads back to the same value.
void AppendAttribute(pugi::xml_node& node, const char* name, int32_t value) {
  node.append_attribute(name).set_value(std::to_string(value).c_str());
}

// Stored as UTF-8 and read back by TextAttribute through FromUtf8.
void AppendAttribute(pugi::xml_node& node, const char* name, const std::wstring& value) {
  node.append_attribute(name).set_value(platform::ToUtf8(value).c_str());
}
