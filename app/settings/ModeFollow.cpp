// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModeFollow.h"

#include "SettingsDocument.h"
#include "platform/foreground.h"
#include "platform/log.h"
#include "platform/utf.h"

#include <string_view>

namespace {

constexpr const char* kCategory = "veltrio.settings";
constexpr const char* kElement = "modefollow";

// A missing attribute reads as `missing`; a present one as an integer not 0.
bool FlagAttribute(const pugi::xml_node& node, const char* name, bool missing) {
  // A present attribute goes through IntegerAttribute, so "1" gives true and "0" false.
  return node.attribute(name) ? IntegerAttribute(node, name) != 0 : missing;
}

// The mode index "0" to "3", or -1 for anything else: a missing, misspelt or out-of-range mode
// must not read as Mode 1 the way the integer rule of the `global` element would read it.
int ModeIndex(std::string_view text) {
  // The value must be exactly one character: "2" gives 2, while "12", "4" and " 1" give -1.
  return text.size() == 1 && text[0] >= '0' && text[0] <= '3' ? text[0] - '0' : -1;
}

}  // namespace

// The first rule whose program matches under SameProgramName wins, so an earlier duplicate hides
// any later ones. An empty program matches no rule.
const ModeRule* ModeFollowSettings::RuleFor(const std::wstring& program) const {
  if (program.empty()) return nullptr;
  for (const ModeRule& rule : rules) {
    if (platform::SameProgramName(rule.program, program)) return &rule;
  }
  return nullptr;
}

// Used by both reading and saving, so a rule that would be skipped on reading is also never
// written.
bool IsUsableModeRule(const ModeRule& rule) { return !rule.program.empty() && rule.mode >= 0 && rule.mode <= 3; }

ModeFollowSettings ReadModeFollow(const SettingsDocument& file) {
  ModeFollowSettings settings;
  if (!file.Parsed()) return settings;
  const pugi::xml_node element = file.Document().child(kElement);
  if (!element) return settings;
  // An absent attribute leaves `enabled` false and `note` true.
  settings.enabled = FlagAttribute(element, "enabled", false);
  settings.note = FlagAttribute(element, "note", true);
  for (const pugi::xml_node& node : element.children("rule")) {
    // The mode is taken as text so that ModeIndex, not the integer rule, decides what is valid.
    const ModeRule rule{TextAttribute(node, "program"), ModeIndex(node.attribute("mode").value())};
    if (!IsUsableModeRule(rule)) {
      platform::LogWarning(kCategory, std::string("skipped a mode rule without a program or a mode 0 to 3: program=\"") +
                                          node.attribute("program").value() + "\" mode=\"" +
                                          node.attribute("mode").value() + "\"");
      continue;
    }
    settings.rules.push_back(rule);
  }
  return settings;
}

bool SaveModeFollow(const ModeFollowSettings& settings) {
  SettingsDocument file(GetSettingsFilePath());
  pugi::xml_document& document = file.Document();
  while (pugi::xml_node old = document.child(kElement)) document.remove_child(old);
  pugi::xml_node element = document.append_child(kElement);
  AppendAttribute(element, "enabled", settings.enabled ? 1 : 0);
  AppendAttribute(element, "note", settings.note ? 1 : 0);
  for (const ModeRule& rule : settings.rules) {
    // Unusable rules are dropped without a log line, unlike on reading.
    if (!IsUsableModeRule(rule)) continue;
    pugi::xml_node node = element.append_child("rule");
    AppendAttribute(node, "program", rule.program);
    AppendAttribute(node, "mode", rule.mode);
  }
  return file.Save();
}
