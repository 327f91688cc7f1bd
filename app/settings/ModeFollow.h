// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Switching modes by program: while it is on, the program in front picks the current mode
// through the user's rules, and a program without a rule gets back the mode chosen by hand.
//
// Stored in the settings file as a top-level element of its own beside `global`, so that a
// file written by hand, or by a version without it, reads either way:
//
//   <modefollow enabled="1" note="1">
//     <rule program="soffice.bin" mode="3"/>
//   </modefollow>
//
// `program` is the executable's file name, `mode` the mode index 0 to 3. A missing element
// reads as the defaults (off, note on, no rules); a missing `enabled` reads as off, a missing
// `note` as on; the flags read by the integer rule of `global`. A rule with an empty program or
// a mode other than the digit 0, 1, 2 or 3 is skipped with a log line; the rest still loads.
// Thread: the GUI thread. Failure: booleans, as the rest of the settings file.

#include <string>
#include <vector>

class SettingsDocument;

struct ModeRule {
  std::wstring program;  // the executable's file name, e.g. "soffice.bin"
  int mode = 0;          // 0 to 3

  bool operator==(const ModeRule&) const = default;
};

struct ModeFollowSettings {
  bool enabled = false;  // the check box "Switch modes by program"
  bool note = true;      // show the mode's name on screen when a rule changes it
  std::vector<ModeRule> rules;

  bool operator==(const ModeFollowSettings&) const = default;

  // The first rule for the program of that file name (as the OS compares file names), or
  // nullptr when none has a rule.
  const ModeRule* RuleFor(const std::wstring& program) const;
};

// Whether a rule may be stored and used: a program named and a mode 0 to 3.
bool IsUsableModeRule(const ModeRule& rule);

// Reads the first `modefollow` element; the defaults when the file or the element is missing.
ModeFollowSettings ReadModeFollow(const SettingsDocument& file);

// Replaces every `modefollow` element of the settings file with one holding `settings`,
// appended last; the file's other elements stay as they were. Unusable rules are not written.
// False when the write fails; the file is then unchanged.
bool SaveModeFollow(const ModeFollowSettings& settings);
