// SPDX-License-Identifier: GPL-3.0-or-later
// The Settings page's "Switch modes by program" card: following the program in front, back to
// the mode chosen by hand, the note, and the rules dialog.

#include <QAbstractButton>
#include <QMenu>
#include <QTimer>
#include <QTableWidget>

#include "MainDlgFixture.h"
#include "shell/ModeNote.h"
#include "shell/ModeRulesDialog.h"

namespace {

// Indexed by mode number, so kModeButtons[step.mode] is the button that must be checked after each
// switch; mode 3 is btn_presentation.
const char* const kModeButtons[] = {"btn_general", "btn_internet", "btn_mediaplayer", "btn_presentation"};

class ModeFollowCard : public MainDlgTest {
 protected:
  // Each test starts with following off, the note on and two rules (soffice.bin to mode 3, mpv to
  // mode 2), so a test turns following on by clicking the card's check box.
  void BeforeStart() override {
    ASSERT_TRUE(SaveModeFollow({false, true, {{L"soffice.bin", 3}, {L"mpv", 2}}}));
  }
  int Mode() const { return settings->m_nCurMode; }
  // A fresh CGlobalSettings read through StartUp shows what reached storage, not the dialog's copy
  // in settings.
  ModeFollowSettings Stored() const {
    CGlobalSettings stored;
    stored.StartUp();
    return stored.m_modeFollow;
  }
  // ModeNote() can be null until a note has been shown, so it is checked before use.
  bool NoteShows(const QString& text) const {
    return dlg->ModeNote() && dlg->ModeNote()->isVisible() && dlg->ModeNote()->Text() == text;
  }
};

TEST_F(ModeFollowCard, ProgramsWithARuleGetItsModeAndOthersTheModeChosenByHand) {
  Click(Find("btn_internet"));
  Click(Find("btnsettingPage_modefollow"));
  ASSERT_TRUE(Stored().enabled);
  EXPECT_EQ(dlg->programWatchesStarted, 1);

  // The mode chosen by hand is 1 (btn_internet): ruled programs get their rule's mode, while xterm
  // and the empty name have no rule and fall back to 1, not to the previous program's mode.
  struct Step { const wchar_t* program; int mode; };
  const Step steps[] = {
      {L"soffice.bin", 3}, {L"xterm", 1}, {L"mpv", 2}, {L"soffice.bin", 3}, {L"", 1},
  };
  for (const Step& step : steps) {
    dlg->OnProgramInFront(step.program);
    EXPECT_EQ(Mode(), step.mode) << platform::ToUtf8(step.program);
    EXPECT_TRUE(Find<QAbstractButton>(kModeButtons[step.mode])->isChecked()) << "the mode button shows it";
  }
}

TEST_F(ModeFollowCard, AModeChosenByHandWhileFollowingIsTheOneOtherProgramsGet) {
  Click(Find("btnsettingPage_modefollow"));
  dlg->OnProgramInFront(L"mpv");
  ASSERT_EQ(Mode(), 2);
  // Clicking a mode while mpv is in front makes 3 the mode chosen by hand, so the next program
  // without a rule gets 3 rather than the 0 in force before following began.
  Click(Find("btn_presentation"));
  dlg->OnProgramInFront(L"xterm");
  EXPECT_EQ(Mode(), 3);
  EXPECT_EQ(dlg->HandChosenMode(), 3);
}

TEST_F(ModeFollowCard, TurnedOffNothingFollowsAndTheModeChosenByHandComesBack) {
  Click(Find("btnsettingPage_modefollow"));
  dlg->OnProgramInFront(L"soffice.bin");
  ASSERT_EQ(Mode(), 3);
  // Turning following off restores the mode chosen by hand, 0 here, even though soffice.bin had
  // switched to 3; later programs in front are then ignored.
  Click(Find("btnsettingPage_modefollow"));
  EXPECT_FALSE(Stored().enabled);
  EXPECT_FALSE(Find<QAbstractButton>("btnsettingPage_modefollow")->isChecked());
  EXPECT_EQ(Mode(), 0);
  dlg->OnProgramInFront(L"mpv");
  EXPECT_EQ(Mode(), 0);
}

TEST_F(ModeFollowCard, TheNoteNamesTheModeWithoutTakingFocusOrClicks) {
  Click(Find("btnsettingPage_modefollow"));
  dlg->OnProgramInFront(L"soffice.bin");
  // The note counts from one: mode 3 reads "Mode 4 · Presentation".
  ASSERT_TRUE(NoteShows(QStringLiteral("Mode 4 · Presentation")));
  const Qt::WindowFlags flags = dlg->ModeNote()->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(flags.testFlag(Qt::WindowTransparentForInput));
  EXPECT_TRUE(dlg->ModeNote()->testAttribute(Qt::WA_ShowWithoutActivating));
  // The note hides itself; the wait allows ten times its shown time before failing.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->ModeNote()->isVisible(); }, 10 * CModeNote::kShownMs))
      << "it goes by itself";

  dlg->OnProgramInFront(L"xterm");
  EXPECT_TRUE(NoteShows(QStringLiteral("Mode 1 · General")));
}

TEST_F(ModeFollowCard, WithTheNoteOffTheModeChangesSilently) {
  Click(Find("btnsettingPage_modefollow"));
  Click(Find("btnsettingPage_modenote"));
  EXPECT_FALSE(Stored().note);
  dlg->OnProgramInFront(L"mpv");
  EXPECT_EQ(Mode(), 2);
  EXPECT_FALSE(dlg->ModeNote() && dlg->ModeNote()->isVisible());
}

TEST_F(ModeFollowCard, TheRulesDialogChangesTheRulesOnlyWhenConfirmed) {
  // The hook stands in for running the dialog. Starting from two rows, firefox-esr is added as row
  // 2 and set to mode 1, adding mpv again only chooses its row, and that row is removed, leaving
  // soffice.bin 3 and firefox-esr 1.
  dlg->runDialog = [](vtui::SHostDialog& d) {
    auto& rules = dynamic_cast<MOUSEFUCTION::CModeRulesDialog&>(d);
    EXPECT_EQ(rules.RuleList()->rowCount(), 2);
    rules.AddRule(L"firefox-esr");
    rules.SetMode(2, 1);
    rules.AddRule(L"mpv");  // already listed: its row is chosen
    rules.RemoveChosenRule();
    return vtui::kDialogCancel;
  };
  Click(Find("btnsettingPage_moderules"));
  // Cancel leaves the stored rules as they were.
  EXPECT_EQ(Stored().rules, (std::vector<ModeRule>{{L"soffice.bin", 3}, {L"mpv", 2}}));

  // edit keeps a copy of the first hook; calling dlg->runDialog inside the new hook would call the
  // new hook itself.
  auto edit = dlg->runDialog;
  dlg->runDialog = [&](vtui::SHostDialog& d) {
    edit(d);
    return vtui::kDialogOk;
  };
  Click(Find("btnsettingPage_moderules"));
  const std::vector<ModeRule> expected{{L"soffice.bin", 3}, {L"firefox-esr", 1}};
  // Confirming updates both the live settings and storage.
  EXPECT_EQ(settings->m_modeFollow.rules, expected);
  EXPECT_EQ(Stored().rules, expected);
}

// The variable is set before the dialog starts and unset before the base teardown, so no later
// test sees a Wayland session.
class ModeFollowOnWayland : public ModeFollowCard {
 protected:
  void BeforeStart() override {
    ModeFollowCard::BeforeStart();
    ::setenv("XDG_SESSION_TYPE", "wayland", 1);
  }
  void TearDown() override {
    ::unsetenv("XDG_SESSION_TYPE");
    ModeFollowCard::TearDown();
  }
};

TEST_F(ModeFollowOnWayland, TheCardSaysSoAndTheCheckBoxIsDisabled) {
  EXPECT_FALSE(Find("btnsettingPage_modefollow")->isEnabled());
  EXPECT_FALSE(Find("textsettingPage_modefollow_unknown")->isHidden());
  // The check box is disabled, so the click stores nothing and no program watch starts.
  Click(Find("btnsettingPage_modefollow"));
  EXPECT_FALSE(Stored().enabled);
  EXPECT_EQ(dlg->programWatchesStarted, 0);
}

}  // namespace

namespace {

class OfferedPrograms : public MOUSEFUCTION::CModeRulesDialog {
 public:
  using CModeRulesDialog::CModeRulesDialog;

 protected:
  // A fixed list keeps the offered entries independent of what runs on the test machine.
  std::vector<std::wstring> ProgramsWithWindows() const override { return {L"mpv", L"soffice.bin"}; }
};

TEST_F(ModeFollowCard, ThePlusButtonOffersTheProgramsWithWindowsAndBrowsing) {
  OfferedPrograms dialog({{L"mpv", 2}});
  dialog.show();
  QStringList offered;
  // Once the menu runs: take its entries and choose the second.
  QTimer poll;
  // DispatchCommand blocks while the menu runs, so a 10 ms timer finds the popup, records its
  // entries, triggers the second and closes it. The empty entry is the separator before browsing.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    poll.stop();
    for (QAction* action : menu->actions()) offered << action->text();
    menu->actions().value(1)->trigger();  // soffice.bin
    menu->close();
  });
  poll.start(10);
  ASSERT_TRUE(dialog.DispatchCommand(dialog.FindChildByName(u"btn_addrule")));
  EXPECT_EQ(offered, (QStringList{"mpv", "soffice.bin", "", QString::fromUtf8("Browse for a program…")}));
  EXPECT_EQ(dialog.Rules(), (std::vector<ModeRule>{{L"mpv", 2}, {L"soffice.bin", 0}})) << "a new rule starts in Mode 1";
}

}  // namespace
