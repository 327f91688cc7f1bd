// SPDX-License-Identifier: GPL-3.0-or-later
#include "ActionRuntime.h"

#include <array>
#include <system_error>
#include <thread>

#include "FunctionCatalogue.h"
#include "platform/log.h"
#include "platform/shell.h"
#include "platform/utf.h"

namespace {

// Log category for this file's debug lines: an id that neither the keystroke table nor the switch
// knows, and an application path that does not exist.
constexpr const char* kCategory = "veltrio.actions";
// Base names of the two helper programs. ExecutableFileName turns each one into the file name that
// the lookup by name, the ending by name and StartProgram all use, so these three always refer to
// the same executable.
constexpr std::string_view kPointerOverlay = "VtaPointer";
constexpr std::string_view kVolumeOverlay = "VtaGyroVol";

// Windows virtual-key codes, the codes profiles store.
namespace vk {
// Shift, Control and Menu are the side-neutral codes, and the L/R forms below are the
// side-specific ones. The tables use both kinds as they stand.
constexpr uint8_t Shift = 0x10, Control = 0x11, Menu = 0x12, Escape = 0x1B, Prior = 0x21, Next = 0x22;
constexpr uint8_t Left = 0x25, Right = 0x27, Snapshot = 0x2C;
constexpr uint8_t B = 0x42, C = 0x43, D = 0x44, E = 0x45, P = 0x50, S = 0x53, V = 0x56, X = 0x58;
constexpr uint8_t LWin = 0x5B, F4 = 0x73, F5 = 0x74;
constexpr uint8_t LShift = 0xA0, RShift = 0xA1, LControl = 0xA2, RControl = 0xA3, LMenu = 0xA4, RMenu = 0xA5;
constexpr uint8_t RWin = 0x5C;
constexpr uint8_t BrowserFavorites = 0xAB, VolumeMute = 0xAD, VolumeDown = 0xAE, VolumeUp = 0xAF;
constexpr uint8_t MediaNext = 0xB0, MediaPrev = 0xB1, MediaStop = 0xB2, MediaPlayPause = 0xB3;
}  // namespace vk

// The functions that are one tap or one chord.
struct KeyStroke {
  // The function id this entry serves. No two entries share an id, so the first match in
  // FindKeyStroke is the only one.
  int32_t id;
  // Pressed first and released last. In a chord it is the key held across the whole press of
  // `second`.
  uint8_t first;
  uint8_t second;  // 0: a tap of `first`
};

// PerformFunction checks this table before its switch, so an id listed here never reaches the
// switch. 901 is absent because it needs one more wait after its release. Example: {903, Shift, B}
// sends Shift down, B down, B up, Shift up, with a wait between each.
constexpr auto kKeyStrokes = std::to_array<KeyStroke>({
    {204, vk::LWin, vk::S},
    {402, vk::VolumeUp, 0},
    {403, vk::VolumeDown, 0},
    {404, vk::VolumeMute, 0},
    {501, vk::LMenu, vk::Escape},
    {503, vk::Menu, vk::F4},
    {504, vk::LWin, vk::D},
    {602, vk::LControl, vk::X},
    {603, vk::LControl, vk::V},
    {604, vk::Snapshot, 0},
    {702, vk::LMenu, vk::Right},
    {703, vk::LMenu, vk::Left},
    {704, vk::F5, 0},
    {705, vk::BrowserFavorites, 0},
    {801, vk::MediaPlayPause, 0},
    {802, vk::MediaStop, 0},
    {803, vk::MediaNext, 0},
    {804, vk::MediaPrev, 0},
    {902, vk::Next, 0},
    {903, vk::Shift, vk::B},
    {904, vk::Shift, vk::F5},
    {905, vk::Escape, 0},
    {906, vk::Control, vk::P},
    {907, vk::E, 0},
});

// The keys of the modifier mask of a custom combination, bit 0 first.
constexpr std::array<uint8_t, 8> kModifierKeys = {vk::LControl, vk::LShift, vk::LMenu, vk::LWin,
                                                  vk::RControl, vk::RShift, vk::RMenu, vk::RWin};

// A linear search over the 24 entries. It returns a pointer into the static table, valid for the
// whole run, or null when the id is not a plain tap or chord.
const KeyStroke* FindKeyStroke(int32_t id) {
  for (const KeyStroke& stroke : kKeyStrokes) {
    if (stroke.id == id) return &stroke;
  }
  return nullptr;
}

}  // namespace

void WaitKeyInterval() {
  // sleep_for may wake early on some systems; the interval is a lower bound, so check the clock.
  const auto end = std::chrono::steady_clock::now() + kKeyInterval;
  // Each pass sleeps only the time still left, so an early wake costs one more short sleep, not a
  // whole interval.
  for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now())
    std::this_thread::sleep_for(end - now);
}

// Only references to the settings and the injector are kept, so both must outlive the runtime. The
// program folder is looked up once here and reused for every overlay start.
CActionRuntime::CActionRuntime(const CGlobalSettings& settings, platform::KeyInjector& keys)
    : m_settings(settings), m_keys(keys), m_programFolder(platform::ProgramFolder()) {}

// The current mode is read on every call, so a mode change applies from the next press. A mode or
// slot out of range is dropped before it can index past the profile. Example: mode 0, slot 2 reads
// BindingIndex(0, 2).
void CActionRuntime::PerformSlot(int slot) {
  const int mode = m_settings.m_nCurMode;
  if (mode < 0 || mode >= kModeCount || slot < 0 || slot >= kSlotCount) return;
  const Binding& binding = m_settings.m_currentProfile.At(BindingIndex(mode, slot));
  // An unbound slot does nothing and logs nothing.
  if (binding.functionId == kNoFunction) return;
  PerformFunction(binding);
}

void CActionRuntime::PerformFunction(const Binding& binding) {
  PerformFunction(binding.functionId, binding.keys, binding.application, binding.pointerImagePath);
}

// The keystroke table comes first, then the switch. Each case reads only its own argument: `keys`
// for 302, `application` for 206 and `pointerImagePath` for 101.
void CActionRuntime::PerformFunction(int32_t functionId, const KeyCombination& keys,
                                     const ApplicationEntry& application, const std::wstring& pointerImagePath) {
  if (const KeyStroke* stroke = FindKeyStroke(functionId)) {
    // A zero second key means a single tap: press, wait, release.
    if (stroke->second == 0) Tap(stroke->first);
    else Chord(stroke->first, stroke->second);
    return;
  }
  using platform::DesktopTarget;
  switch (functionId) {
    case 101: TogglePointerOverlay(pointerImagePath); break;
    case 201:
      // The show-window callback is optional; when it is empty, 201 does nothing.
      if (m_showMainWindow) m_showMainWindow();
      break;
    case 202:
    // Two ids share the web-browser target.
    case 701: platform::OpenDesktopTarget(DesktopTarget::WebBrowser); break;
    case 203: platform::OpenDesktopTarget(DesktopTarget::MailProgram); break;
    case 205: platform::OpenDesktopTarget(DesktopTarget::MediaPlayer); break;
    case 206: StartApplication(application); break;
    case 301: platform::OpenDesktopTarget(DesktopTarget::OnScreenKeyboard); break;
    case 302: TypeKeyCombination(keys); break;
    case 401: RestartVolumeOverlay(); break;
    case 502: PreviousApplication(); break;
    case 601: CopyText(); break;
    case 901:
      // Page Up alone waits after its release.
      Tap(vk::Prior);
      // Unlike a table tap, 901 waits once more after its release, so the next key event comes at
      // least one more wait later.
      Wait();
      break;
    default:
      // kNoFunction reaches here only through a direct call, because PerformSlot filters it out,
      // and it is dropped without a log line.
      if (functionId != kNoFunction) {
        platform::LogDebug(kCategory, "function " + std::to_string(functionId) + " is not in the catalogue");
      }
      break;
  }
}

// One key event per call, with the scan code chosen by `rule`. Calls that pass only a code use the
// declared default rule.
void CActionRuntime::Press(uint8_t code, platform::ScanCodeRule rule) {
  m_keys.Send({.vk = code, .down = true, .scanCode = rule});
}

void CActionRuntime::Release(uint8_t code, platform::ScanCodeRule rule) {
  m_keys.Send({.vk = code, .down = false, .scanCode = rule});
}

void CActionRuntime::Tap(uint8_t code) {
  Press(code);
  Wait();
  Release(code);
}

// Four events with a wait between each step.
void CActionRuntime::Chord(uint8_t first, uint8_t second) {
  Press(first);
  Wait();
  Press(second);
  Wait();
  Release(second);
  Wait();
  Release(first);
}

// Alt and Escape are down before Shift, so the window switcher sees Alt+Esc turned backwards.
void CActionRuntime::PreviousApplication() {
  // Six events and five waits, with the releases in the reverse order of the presses.
  Press(vk::LMenu);
  Wait();
  Press(vk::Escape);
  Wait();
  Press(vk::Shift);
  Wait();
  Release(vk::Shift);
  Wait();
  Release(vk::Escape);
  Wait();
  Release(vk::LMenu);
}

// Each event is followed by a wait and carries a zero scan code. The modifiers go down in mask
// order, then the single keys. The single keys come up in the order they went down, and the
// modifiers come up in mask order, not reversed. Example: systemKey 0x03 with singleKey1 X gives
// LControl, LShift and X down, then X, LControl and LShift up.
void CActionRuntime::TypeKeyCombination(const KeyCombination& keys) {
  constexpr auto zero = platform::ScanCodeRule::Zero;
  auto step = [&](uint8_t code, bool down) {
    if (down) Press(code, zero);
    else Release(code, zero);
    Wait();
  };
  // Bits above 7 of systemKey are never read.
  for (int bit = 0; bit < 8; ++bit)
    if (keys.systemKey & (1u << bit)) step(kModifierKeys[bit], true);
  // A zero single key is skipped, so a combination of modifiers alone types only those.
  if (keys.singleKey1 != 0) step(keys.singleKey1, true);
  if (keys.singleKey2 != 0) step(keys.singleKey2, true);
  if (keys.singleKey1 != 0) step(keys.singleKey1, false);
  if (keys.singleKey2 != 0) step(keys.singleKey2, false);
  for (int bit = 0; bit < 8; ++bit)
    if (keys.systemKey & (1u << bit)) step(kModifierKeys[bit], false);
}

void CActionRuntime::CopyText() {
  // Ctrl+C is typed only when the message-based copy returns false. The typed fallback has no
  // waits between its four events.
  if (m_keys.CopyByMessage()) return;
  using platform::ScanCodeRule;
  // Control is sent with a mapped scan code and the extended flag, and C with a zero scan code.
  m_keys.Send({.vk = vk::LControl, .down = true, .scanCode = ScanCodeRule::Mapped, .extended = true});
  m_keys.Send({.vk = vk::C, .down = true, .scanCode = ScanCodeRule::Zero});
  m_keys.Send({.vk = vk::C, .down = false, .scanCode = ScanCodeRule::Zero});
  m_keys.Send({.vk = vk::LControl, .down = false, .scanCode = ScanCodeRule::Mapped, .extended = true});
}

void CActionRuntime::StartApplication(const ApplicationEntry& application) {
  if (application.appPath.empty()) return;
  const std::filesystem::path path = platform::ToPath(application.appPath);
  std::error_code error;
  // The error_code overload does not throw, and on a filesystem error it returns false, so an
  // unreadable path is treated like a missing one.
  if (!std::filesystem::exists(path, error)) {
    platform::LogDebug(kCategory, "application " + platform::ToUtf8(application.appPath) + " does not exist");
    return;
  }
  // Without bMultiInst, the start is skipped while a process from the same path is running.
  if (!application.bMultiInst && IsProcessRunningByPath(application.appPath)) return;
  platform::LaunchApplication(path);
}

bool CActionRuntime::IsPointerOverlayRunning() const {
  // Matching is by executable name alone, so a process of that name counts wherever it was started
  // from.
  return platform::IsProcessRunningByName(platform::ExecutableFileName(kPointerOverlay));
}

bool CActionRuntime::IsProcessRunningByPath(const std::wstring& path) const {
  return platform::IsProcessRunningByPath(platform::ToPath(path));
}

void CActionRuntime::EndPointerOverlay() { platform::EndProcessesByName(platform::ExecutableFileName(kPointerOverlay)); }

void CActionRuntime::EndVolumeOverlay() { platform::EndProcessesByName(platform::ExecutableFileName(kVolumeOverlay)); }

// A press ends every process of the overlay's name if one is running, and otherwise starts one.
// The image path, when set, is its only argument. The program folder holds the executable and is
// also the working directory.
void CActionRuntime::TogglePointerOverlay(const std::wstring& pointerImagePath) {
  if (IsPointerOverlayRunning()) {
    EndPointerOverlay();
    return;
  }
  std::vector<std::wstring> arguments;
  if (!pointerImagePath.empty()) arguments.push_back(pointerImagePath);
  platform::StartProgram(m_programFolder / platform::ExecutableFileName(kPointerOverlay), arguments, m_programFolder);
}

// Restarted, never toggled: a press always leaves one fresh volume overlay.
void CActionRuntime::RestartVolumeOverlay() {
  // Ending first makes a press during a running overlay replace it. The new one starts with no
  // arguments.
  EndVolumeOverlay();
  platform::StartProgram(m_programFolder / platform::ExecutableFileName(kVolumeOverlay), {}, m_programFolder);
}
