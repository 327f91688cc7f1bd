// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the main window's layout and its profile dialogs put what the end-to-end tests look at
// or click, in window coordinates: the same layout on Linux and on Windows, so that the tests of
// both builds click the same places.

#include "E2eSupport.h"

#include <cstdlib>
#include <string>

namespace e2e {

// The page buttons lie in the body at y 36, each 64x58; a checked one shows a blue bar at its
// left edge from y 14 to 44.
struct PageButton {
  const char* page;
  int x, y;  // the button's top left
};
constexpr PageButton kPageButtons[] = {{"Buttons", 0, 46}, {"Gestures", 1, 106}, {"Settings", 0, 168}};

// The Settings page fills the tab at (64, 36): its launch-at-start check box sits at (361, 114)
// in it, 14x14, and its profile buttons beside the profile box.
constexpr int kLaunchStartX = 64 + 361 + 7, kLaunchStartY = 36 + 114 + 7;
constexpr int kAddProfileX = 64 + 213 + 19, kAddProfileY = 36 + 84 + 14;
constexpr int kDeleteProfileX = 64 + 256 + 17, kDeleteProfileY = 36 + 84 + 14;
constexpr int kResetProfileX = 64 + 191 + 49, kResetProfileY = 36 + 117 + 14;

// In the profile dialogs: the name box of "New profile" and each dialog's OK button.
constexpr int kNewProfileNameX = 50 + 75, kNewProfileNameY = 92 + 10;
constexpr int kNewProfileOkX = 140 + 21, kNewProfileOkY = 125 + 13;
constexpr int kResetProfileOkX = 150 + 21, kResetProfileOkY = 98 + 14;
constexpr int kDeleteProfileOkX = 149 + 21, kDeleteProfileOkY = 98 + 14;

// The Buttons page: the middle of media button 1's function picture (which opens the function
// menu) and its set button (which opens the dialog of the bound function's parameter).
constexpr int kMediaButton1FunctionX = 64 + 272 + 194 + 24, kMediaButton1FunctionY = 36 + 116 + 7 + 24;
constexpr int kMediaButton1SetX = 64 + 272 + 243 + 8, kMediaButton1SetY = 36 + 116 + 20 + 8;

// The Gestures page: its "Enable gestures" check box, 14x13 at (338, 54) in the tab.
constexpr int kEnableGesturesX = 64 + 338 + 7, kEnableGesturesY = 36 + 54 + 6;

// In the custom key dialog: the left Ctrl and Shift boxes, the first key's box and OK.
constexpr int kCustomCtrlX = 27 + 7, kCustomCtrlY = 66 + 6;
constexpr int kCustomShiftX = 69 + 7, kCustomShiftY = 66 + 6;
constexpr int kCustomFirstKeyX = 24 + 64, kCustomFirstKeyY = 104 + 13;
constexpr int kCustomOkX = 203 + 21, kCustomOkY = 177 + 14;

// In "My application": the browse button and OK.
constexpr int kMyApplicationBrowseX = 268 + 31, kMyApplicationBrowseY = 75 + 13;
constexpr int kMyApplicationOkX = 249 + 22, kMyApplicationOkY = 152 + 14;

// Function ids of the bindings the tests make.
constexpr int kPageUp = 901, kEscape = 905, kUndoE = 907, kLaserPointer = 101, kAirVolume = 401,
              kMyApplication = 206, kCustomKey = 302;

// One binding of a stored profile: slot `slot` of mode `mode` performs `function`.
inline std::string Binding(int mode, int slot, int function) {
  return "\t\t<customKey" + std::to_string(mode) + "_" + std::to_string(slot) + " value=\"" + std::to_string(function) +
         "\" SystemKey=\"0\" SingleKey1=\"0\" SingleKey2=\"0\" appPath=\"\" bMultiInst=\"0\" pointepngPath=\"\" />\n";
}

// Media button 2 and the Right swipe bound to different keys, so that the key that arrives tells
// which slot the gesture key's press or a swipe performed.
inline const std::string kGestureBindings = Binding(1, 2, kEscape) + Binding(1, 5, kUndoE);

// A swipe to the right as a hand draws it, as remote-sim commands: more samples than the seven
// that fire, the key held a moment longer. Each status report and its mouse tick travel apart
// (the reader thread and the raw mouse thread), so under load a tick may still see the deltas of
// a report or two before; a hand gives many more than seven samples.
inline std::string RightSwipe() {
  std::string swipe = "press gesture\n";
  for (int i = 0; i < 20; ++i) swipe += "move 40 0\nwait 10\n";
  return swipe + "wait 300\nrelease gesture";
}

// A settings document whose current profile "Desk" holds `bindings`, with gestures on or off.
inline std::string SettingsWithBindings(bool gestures, const std::string& bindings) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<global m_nDevStyeID=\"2\" m_blaunchstart=\"0\" "
         "m_benablegesture=\"" + std::string(gestures ? "1" : "0") +
         "\" m_strCurrentprofileName=\"Desk\" />\n<profilecfg>\n\t<profile name=\"Desk\">\n" + bindings +
         "\t</profile>\n</profilecfg>\n";
}

// The settings file of a fresh installation once "Launch Veltrio at start-up" has been ticked:
// the global element alone, the same bytes on both systems.
constexpr const char kFreshSettingsLaunchingAtStart[] =
    "<?xml version=\"1.0\"?>\n<global m_nDevStyeID=\"2\" m_blaunchstart=\"1\" m_benablegesture=\"0\" "
    "m_strCurrentprofileName=\"\" />\n";

// The page whose button shows the checked state; empty when none or several do.
inline std::string CheckedPage(Desktop& desktop, unsigned long window) {
  std::string checked;
  for (const PageButton& button : kPageButtons) {
    std::optional<Rgb> bar = desktop.Pixel(window, button.x + 1, button.y + 29);
    if (!bar || std::abs(bar->r - 0x3b) > 24 || std::abs(bar->g - 0x74) > 24 || std::abs(bar->b - 0xf6) > 24) continue;
    if (!checked.empty()) return {};
    checked = button.page;
  }
  return checked;
}

// The profile element of that name in a settings document, from its opening tag to its end;
// empty if there is none.
inline std::string ProfileElement(const std::string& document, const std::string& name) {
  const size_t start = document.find("<profile name=\"" + name + "\"");
  if (start == std::string::npos) return {};
  const size_t end = document.find("</profile>", start);
  return document.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace e2e
