// SPDX-License-Identifier: GPL-3.0-or-later
// The `modefollow` element: its round trip, the rules that are skipped, and files without it.

#include "settings/SettingsDocument.h"
#include "SettingsFolder.h"

namespace {

using ModeFollowTest = SettingsFolder;

// Loading the two-profile fixture must still give its stored style, launch flag, current profile
// and profile list, with mode-follow left at ModeFollowSettings{}. The last check compares the
// file afterwards, so StartUp alone must not rewrite it.
TEST_F(ModeFollowTest, AFileOfTodayLoadsAsBeforeWithTheDefaults) {
  WriteFile(Fixture("two-profiles.xml"));
  CGlobalSettings& s = Started();
  EXPECT_EQ(s.m_nDevStyeID, 1);
  EXPECT_TRUE(s.m_blaunchstart);
  EXPECT_EQ(s.m_currentProfile.Name(), L"Work");
  EXPECT_EQ(s.m_profileNames, (std::vector<std::wstring>{L"Home", L"Work"}));
  EXPECT_EQ(s.m_modeFollow, ModeFollowSettings{}) << "off, note on, no rules";
  EXPECT_EQ(ReadFile(), Fixture("two-profiles.xml")) << "reading never writes";
}

TEST_F(ModeFollowTest, RoundTripKeepsTheRestOfTheFile) {
  WriteFile(Fixture("two-profiles.xml"));
  // The fields are enabled, note, then the rules as program and mode pairs. Every mode here lies
  // in 0..3, so each rule is usable and survives the write.
  ModeFollowSettings saved{true, false, {{L"soffice.bin", 3}, {L"firefox-esr", 1}, {L"mpv", 2}}};
  ASSERT_TRUE(SaveModeFollow(saved));
  // The whole file is compared against a fixture, so the rest of two-profiles.xml must come
  // through the save unchanged, not only the new element.
  ExpectFileMatchesFixture("mode-follow-saved.xml");
  EXPECT_EQ(Started().m_modeFollow, saved);

  // A second save replaces the element rather than adding another.
  saved.rules.pop_back();
  ASSERT_TRUE(SaveModeFollow(saved));
  EXPECT_EQ(Started().m_modeFollow, saved);
  const std::string text = ReadFile();
  // find and rfind return the same position only when "<modefollow" occurs at most once. A second
  // element would make them differ.
  EXPECT_EQ(text.find("<modefollow"), text.rfind("<modefollow"));

  // The other writers of the file keep the element.
  Started().SaveGlobalSettings();
  EXPECT_EQ(Started().m_modeFollow, saved);
}

// name becomes the test's suffix through the lambda that ends the instantiation. element is
// appended after a global element. expected is what m_modeFollow must hold after the load.
struct RuleCase {
  const char* name;
  const char* element;
  ModeFollowSettings expected;
};

class ModeFollowElementTest : public SettingsFolder, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(ModeFollowElementTest, ReadsUsableRulesAndSkipsTheRest) {
  // The global element comes first with style 3, so the check on m_nDevStyeID shows the rest of
  // the file was still read.
  WriteFile(std::string(R"(<global m_nDevStyeID="3"/>)") + GetParam().element);
  CGlobalSettings& s = Started();
  EXPECT_EQ(s.m_modeFollow, GetParam().expected);
  EXPECT_EQ(s.m_nDevStyeID, 3) << "a bad rule never fails the load";
}

// In these cases a non-zero flag counts as true ("2" enabled, "0" note off). A rule needs a
// non-empty program and a mode made only of digits within 0..3 ("2abc", "", a missing mode, 4 and
// -1 are dropped; 0 is kept). Children other than rule are skipped, only the first modefollow
// element is read, and XML escapes are decoded in names.
INSTANTIATE_TEST_SUITE_P(
    Files, ModeFollowElementTest,
    ::testing::Values(
        RuleCase{"noAttributes", "<modefollow/>", {false, true, {}}},
        RuleCase{"flagsByTheIntegerRule", R"(<modefollow enabled="2" note="0"/>)", {true, false, {}}},
        RuleCase{"emptyProgram", R"(<modefollow enabled="1"><rule program="" mode="1"/><rule program="mpv" mode="2"/></modefollow>)",
                 {true, true, {{L"mpv", 2}}}},
        RuleCase{"noProgram", R"(<modefollow><rule mode="1"/></modefollow>)", {false, true, {}}},
        RuleCase{"modeOutOfRange",
                 R"(<modefollow><rule program="a" mode="4"/><rule program="b" mode="-1"/><rule program="c" mode="0"/></modefollow>)",
                 {false, true, {{L"c", 0}}}},
        RuleCase{"modeNotADigit",
                 R"(<modefollow><rule program="a" mode="x"/><rule program="b" mode=""/><rule program="c"/><rule program="d" mode="2abc"/></modefollow>)",
                 {false, true, {}}},
        RuleCase{"otherChildrenIgnored", R"(<modefollow><note/><rule program="vlc" mode="2"/></modefollow>)",
                 {false, true, {{L"vlc", 2}}}},
        RuleCase{"firstElementOfTwo",
                 R"(<modefollow enabled="1"><rule program="a" mode="1"/></modefollow><modefollow><rule program="b" mode="2"/></modefollow>)",
                 {true, true, {{L"a", 1}}}},
        RuleCase{"escapedName", R"(<modefollow><rule program="a&amp;b &quot;x&quot;" mode="3"/></modefollow>)",
                 {false, true, {{L"a&b \"x\"", 3}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// RuleFor returns a pointer to the first rule whose program matches exactly, or null. For mpv, the
// later mode-1 rule is shadowed by mode 2. "soffice" does not match "soffice.bin", and an empty
// name matches nothing.
TEST(ModeRuleTest, TheFirstRuleOfTheProgramWins) {
  const ModeFollowSettings settings{true, true, {{L"mpv", 2}, {L"soffice.bin", 3}, {L"mpv", 1}}};
  ASSERT_NE(settings.RuleFor(L"mpv"), nullptr);
  EXPECT_EQ(settings.RuleFor(L"mpv")->mode, 2);
  EXPECT_EQ(settings.RuleFor(L"soffice.bin")->mode, 3);
  EXPECT_EQ(settings.RuleFor(L"soffice"), nullptr);
  EXPECT_EQ(settings.RuleFor(L""), nullptr);
}

TEST_F(ModeFollowTest, UnusableRulesAreNotWritten) {
  // The save applies the same filter as the load: the empty program and mode 7 are dropped, so
  // only vlc is read back.
  ASSERT_TRUE(SaveModeFollow({true, true, {{L"", 1}, {L"mpv", 7}, {L"vlc", 2}}}));
  EXPECT_EQ(Started().m_modeFollow.rules, (std::vector<ModeRule>{{L"vlc", 2}}));
}

}  // namespace
