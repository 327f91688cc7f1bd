// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's dialogs as a user works them: the Settings page's profile buttons, the
// parameter dialogs of 101, 206 and 302 opened from a function menu and from the set button,
// and the device chooser. Every dialog is the real one, run modally; the test clicks and types
// into it while it runs, then looks at the settings file.

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include "MainDlgFixture.h"
#include "actions/FunctionCatalogue.h"
#include "device/MouseComWnd.h"
#include "shell/DefaultDeviceChooserDialog.h"
#include "shell/LaserPointSettingDialog.h"
#include "shell/MouseCombkeyDialog.h"
#include "shell/MyApplicationDialog.h"
#include "settings/SettingsDocument.h"
#include "vtui/SComboBox.h"
#include "vtui/SGifPlayer.h"

namespace {

namespace fs = std::filesystem;
using Act = std::function<void(vtui::SHostDialog&)>;

// Looks a child up by object name in the running dialog. It returns null when there is none, which
// callers assert against.
QWidget* In(vtui::SHostDialog& d, const char* name) { return d.FindChildByName(QString::fromLatin1(name)); }

// A failed ASSERT here returns only from this helper, so the act it runs in goes on. Answer's
// EndDialog then closes the dialog.
void ClickIn(vtui::SHostDialog& d, const char* name) {
  QWidget* widget = In(d, name);
  ASSERT_NE(widget, nullptr) << name;
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Presses keys into a box of a dialog the way a user does: the box has the focus first.
void TypeInto(vtui::SHostDialog& d, const char* name, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
  QWidget* box = In(d, name);
  ASSERT_NE(box, nullptr) << name;
  // Key clicks go to the focused widget, and focus only takes in an active window. So the dialog
  // is activated and awaited before setFocus, and hasFocus is asserted so a lost focus fails here
  // rather than as a wrong key.
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  box->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(box->hasFocus());
  QTest::keyClick(box, key, modifiers);
}

// The open file picker, once it shows: the path typed into it and accepted, as a user does.
void PickInFileDialog(const QString& path) {
  QFileDialog* picker = nullptr;
  // Polls until the active modal widget is a QFileDialog, because the picker opens only once the
  // button click has started its own modal loop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return (picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) != nullptr; }));
  picker->selectFile(path);
  // accept is called through the meta-object as a slot, which closes the picker as its own OK
  // would.
  QMetaObject::invokeMethod(picker, "accept");
}

class DialogTest : public MainDlgTest {
 protected:
  // The base SetUp has already started the window. HOME is changed afterwards, so only paths read
  // at dialog time land in m_root/home.
  void SetUp() override {
    MainDlgTest::SetUp();
    // The pictures folder lives in the home folder: this test's own.
    m_home = m_root / "home";
    fs::create_directories(m_home);
    m_oldHome = qEnvironmentVariable("HOME");
    ::setenv("HOME", m_home.c_str(), 1);
  }
  // HOME goes back before the base tears down, so later tests see the caller's value.
  void TearDown() override {
    ::setenv("HOME", m_oldHome.toLocal8Bit().constData(), 1);
    MainDlgTest::TearDown();
  }

  // The next dialogs run for real: shown, then `act` inside their modal loop.
  void Answer(Act act) {
    // Stays in effect for every later RunDialog until replaced. The zero-delay timer fires only
    // once DoModal's loop is running. The act is captured by value because the caller's copy is
    // gone by then. EndDialog(0) after the act covers an act that returned early or never closed
    // the dialog.
    dlg->runDialog = [act](vtui::SHostDialog& d) {
      QTimer::singleShot(0, &d, [&d, act] {
        if (QTest::qWaitForWindowExposed(&d)) act(d);
        if (d.IsRunning()) d.EndDialog(0);  // the act failed: never hang the test
      });
      return d.DoModal();
    };
  }

  // Item texts in combo order, for comparing whole lists.
  QStringList BoxItems(vtui::SComboBox* box) const {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
  }
  std::string Current(vtui::SComboBox* box) const { return box->currentText().toStdString(); }

  // The stored profile `name`: its binding elements, or -1 when it is not stored.
  int StoredBindingCount(const char* name) const {
    const SettingsDocument file(GetSettingsFilePath());
    for (pugi::xml_node profile : file.Document().child("profilecfg").children("profile")) {
      if (std::string(profile.attribute("name").value()) != name) continue;
      int count = 0, bound = 0;
      for (pugi::xml_node binding : profile.children()) {
        ++count;
        if (binding.attribute("value").as_int() != 0) ++bound;
      }
      return bound == 0 ? count : -2;
    }
    return -1;
  }

  fs::path m_home;
  QString m_oldHome;
};

// --- the profile buttons ---------------------------------------------------------------------

TEST_F(DialogTest, AddingAProfileStoresItEmptyListsItInBothBoxesAndKeepsItCurrent) {
  // The act types the name into the new-profile box and confirms. Adding stores the profile right
  // away and makes it current.
  Answer([](vtui::SHostDialog& d) {
    auto* edit = qobject_cast<QLineEdit*>(In(d, "edit"));
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "Lecture hall");
    ClickIn(d, "btn_OK");
  });
  Click(Find("btnsettingPage_add"));
  EXPECT_EQ(dlg->dialogsShown, std::vector<QString>{"New profile"});
  EXPECT_EQ(settings->m_currentProfile.Name(), L"Lecture hall");
  for (const Binding& b : settings->m_currentProfile.Bindings()) EXPECT_EQ(b, Binding{});
  EXPECT_EQ(StoredBindingCount("Lecture hall"), 44) << "stored at once, with 44 empty bindings";
  // Both the main page's and the Settings page's profile boxes must list the new profile and show
  // it as current.
  for (vtui::SComboBox* box : {dlg->ProfileCombox(), dlg->SettingProfileCombox()}) {
    EXPECT_EQ(BoxItems(box), QStringList{"Lecture hall"});
    EXPECT_EQ(Current(box), "Lecture hall");
  }
  EXPECT_EQ(settings->m_strCurrentprofileName, L"") << "the settings still name the profile last picked";
}

// cancel is checked before confirmWithEnter. added is the expected outcome: a new profile, or
// nothing written at all.
struct NameCase {
  const char* name;
  const char* typed;  // into the box, then "OK" (or Enter)
  bool confirmWithEnter;
  bool cancel;
  bool added;
};

class NewProfileName : public DialogTest, public ::testing::WithParamInterface<NameCase> {
 protected:
  // Runs before StartUp, so "Work" is already stored when the window is built.
  void BeforeStart() override { ASSERT_TRUE(CProfile(L"Work").Save()); }
};

TEST_P(NewProfileName, IsAddedOnlyWhenNewAndConfirmed) {
  const NameCase& c = GetParam();
  const std::string before = ReadFile();
  Answer([&c](vtui::SHostDialog& d) {
    auto* edit = qobject_cast<QLineEdit*>(In(d, "edit"));
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, c.typed);
    if (c.cancel) ClickIn(d, "btn_CANCEL");
    else if (c.confirmWithEnter) QTest::keyClick(edit, Qt::Key_Return);
    else ClickIn(d, "btn_OK");
  });
  Click(Find("btnsettingPage_add"));
  // The typed name is trimmed before it is checked. "  Work " is therefore the stored "Work" and
  // is refused.
  const QString expected = QString::fromUtf8(c.typed).trimmed();
  if (c.added) {
    EXPECT_EQ(QString::fromStdWString(settings->m_currentProfile.Name()), expected);
    EXPECT_EQ(StoredBindingCount(c.typed), 44);
    // The new profile follows the stored "Work" in the Settings page's box.
    EXPECT_EQ(BoxItems(dlg->SettingProfileCombox()), (QStringList{"Work", expected}));
  } else {
    EXPECT_EQ(ReadFile(), before) << "nothing is written";
    // A refused or cancelled name leaves the start-up profile "defalut" current, with its first
    // binding untouched.
    EXPECT_EQ(settings->m_currentProfile.Name(), L"defalut");
    EXPECT_EQ(settings->m_currentProfile.At(0).functionId, 901) << "the bindings stay";
  }
}

// "work" is added because names differ by case. "defalut" is added because that name is never
// stored. Empty, blank-only, stored (even with blanks) and cancelled names add nothing.
INSTANTIATE_TEST_SUITE_P(
    Names, NewProfileName,
    ::testing::Values(NameCase{"New", "Home", false, false, true}, NameCase{"NewWithEnter", "Home", true, false, true},
                      NameCase{"SameNameOtherCase", "work", false, false, true},
                      NameCase{"StoredName", "Work", false, false, false},
                      NameCase{"StoredNameWithBlanks", "  Work ", false, false, false},
                      NameCase{"Empty", "", false, false, false}, NameCase{"OnlyBlanks", "   ", false, false, false},
                      NameCase{"Cancelled", "Home", false, true, false},
                      NameCase{"DefaultNameNotStored", "defalut", false, false, true}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// "Work" stored with one binding and named by the settings, current since the start.
class StoredWorkProfile : public DialogTest {
 protected:
  // StartUp runs before the name is set, so the file written holds start-up values except for the
  // profile name "Work". Work gets one non-empty binding, 702 at mode 1 slot 4, and Home stays
  // empty.
  void BeforeStart() override {
    CProfile work(L"Work");
    work.AssignFunction(BindingIndex(1, 4), 702);
    ASSERT_TRUE(work.Save());
    ASSERT_TRUE(CProfile(L"Home").Save());
    CGlobalSettings stored;
    stored.StartUp();
    stored.m_strCurrentprofileName = L"Work";
    ASSERT_TRUE(stored.SaveGlobalSettings());
  }
  // Answers the next dialog with OK, then clicks `button`.
  void Confirm(const char* button) {
    Answer([](vtui::SHostDialog& d) { ClickIn(d, "btn_OK"); });
    Click(Find(button));
  }
};

TEST_F(StoredWorkProfile, DeletingTheCurrentProfileMakesTheDefaultsCurrentAndTheNextStartOpensThem) {
  // "Work" is current from the start because the settings name it.
  ASSERT_EQ(settings->m_currentProfile.Name(), L"Work");
  Confirm("btnsettingPage_del");
  EXPECT_EQ(dlg->dialogsShown, std::vector<QString>{"Delete profile"});
  EXPECT_EQ(StoredBindingCount("Work"), -1) << "gone from the file";
  EXPECT_EQ(settings->m_currentProfile.Name(), L"defalut");
  EXPECT_EQ(settings->m_currentProfile.Bindings(), settings->m_defaultProfile.Bindings());
  EXPECT_EQ(StoredBindingCount("defalut"), -1) << "the default bindings are not written";
  EXPECT_EQ(BoxItems(dlg->SettingProfileCombox()), QStringList{"Home"});
  EXPECT_EQ(settings->m_strCurrentprofileName, L"defalut") << "the settings no longer name the deleted profile";

  // A fresh start reads the file as left by the deletion, so it shows what the next run opens.
  CGlobalSettings next;
  next.StartUp();
  EXPECT_EQ(next.m_currentProfile.Name(), L"defalut");
  EXPECT_EQ(next.m_currentProfile.At(0).functionId, 901) << "media key 1 sends Page Up after the restart";
}

TEST_F(StoredWorkProfile, DeletingAProfileTheSettingsDoNotNameLeavesTheirName) {
  // The pick of "Home" also stores its name in the settings. The next line overwrites that name,
  // so deleting Home must leave "Work", a name that is not the deleted one.
  dlg->SettingProfileCombox()->setCurrentIndex(1);  // "Home", remembered in the settings
  ASSERT_EQ(settings->m_currentProfile.Name(), L"Home");
  settings->m_strCurrentprofileName = L"Work";  // as if the pick had been of another run
  Confirm("btnsettingPage_del");
  EXPECT_EQ(StoredBindingCount("Home"), -1);
  EXPECT_EQ(settings->m_strCurrentprofileName, L"Work");
}

// The first click is cancelled and leaves the file as it was.
TEST_F(StoredWorkProfile, DeletingIsRefusedForTheDefaultAndCancelChangesNothing) {
  Answer([](vtui::SHostDialog& d) { ClickIn(d, "btn_CANCEL"); });
  const std::string before = ReadFile();
  Click(Find("btnsettingPage_del"));
  EXPECT_EQ(ReadFile(), before);
  EXPECT_EQ(settings->m_currentProfile.Name(), L"Work");

  // The rename is in memory only. Deleting the profile now called "defalut" is refused even after
  // OK, so the file stays unchanged.
  settings->m_currentProfile.SetName(L"defalut");
  Confirm("btnsettingPage_del");
  EXPECT_EQ(ReadFile(), before);
}

TEST_F(StoredWorkProfile, ResetKeepsTheNameAndStoresTheDefaultBindings) {
  // Reset keeps the profile's name but stores the default bindings under it. The 702 at mode 1
  // slot 4 becomes 0, and slot 0's picture shows the skin of the default function 901.
  Confirm("btnsettingPage_reset");
  EXPECT_EQ(dlg->dialogsShown, std::vector<QString>{"Reset to default"});
  EXPECT_EQ(settings->m_currentProfile.Name(), L"Work");
  CProfile stored(L"Work");
  ASSERT_TRUE(stored.Load());
  EXPECT_EQ(stored.Bindings(), settings->m_defaultProfile.Bindings());
  EXPECT_EQ(stored.At(BindingIndex(1, 4)).functionId, 0);
  EXPECT_EQ(Skin(InSlot(0, "pngshow")), QString::fromStdWString(GetFunctionSkinName(901)));
}

TEST_F(StoredWorkProfile, ResetClosedWithEscapeChangesNothing) {
  const std::string before = ReadFile();
  // Escape closes the confirmation as a refusal, so neither the file nor the 702 binding changes.
  Answer([](vtui::SHostDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
  Click(Find("btnsettingPage_reset"));
  EXPECT_EQ(ReadFile(), before);
  EXPECT_EQ(settings->m_currentProfile.At(BindingIndex(1, 4)).functionId, 702);
}

// --- the custom key combination --------------------------------------------------------------

class CombkeyTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The fixture's stub returns false for every parameter dialog. Clearing it sends
    // RunParameterDialog to the real dialog, run through runDialog.
    dlg->dialog = nullptr;  // the real parameter dialogs
  }
};

TEST_F(CombkeyTest, PickedFromTheMenuTheChordIsCapturedInTheDialogAndStored) {
  Answer([](vtui::SHostDialog& d) {
    ClickIn(d, "btn_left_Ctrl");
    ClickIn(d, "btn_left_Shift");
    TypeInto(d, "edit_key1", Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    ClickIn(d, "btn_OK");
  });
  Bind(0, 302);
  EXPECT_EQ(dlg->dialogsShown, std::vector<QString>{"Custom key combination"});
  // A KeyCombination is a modifier byte, then two keys. Left Ctrl and left Shift give 0x01|0x02 =
  // 0x03, and K is stored as 0x4B, Qt::Key_K's code.
  EXPECT_EQ(BindingOf(0, 0).keys, (KeyCombination{0x03, 0x4B, 0}));
  CProfile stored(settings->m_currentProfile.Name());
  ASSERT_TRUE(stored.Load());
  EXPECT_EQ(stored.At(0).keys, (KeyCombination{0x03, 0x4B, 0}));
}

struct KeyCase {
  const char* name;
  Qt::Key key;
  uint8_t stored;
  const char* shown;
};

class CapturedKey : public CombkeyTest, public ::testing::WithParamInterface<KeyCase> {};

// Only letters and digits become a key; any other key clears the box that has the focus.
TEST_P(CapturedKey, FillsOrClearsTheFocusedBox) {
  const KeyCase& c = GetParam();
  // Built directly, not through the main window, so no runDialog applies; the timer drives it.
  // SetKeys fills box 1 with 0x41 and box 2 with 0x42 before the key press.
  MOUSEFUCTION::CMouseCombkeyDialog d;
  d.SetKeys({0, 0x41, 0x42});
  QTimer::singleShot(0, &d, [&] {
    if (QTest::qWaitForWindowExposed(&d)) TypeInto(d, "edit_key2", c.key);
    // Closed with OK whether or not the key went in, so a lost focus shows as wrong keys, not a
    // hang.
    d.EndDialog(vtui::kDialogOk);
  });
  ASSERT_EQ(d.DoModal(), vtui::kDialogOk);
  EXPECT_EQ(d.Keys(), (KeyCombination{0, 0x41, c.stored}));
  EXPECT_EQ(qobject_cast<QLineEdit*>(In(d, "edit_key2"))->text().toStdString(), c.shown);
  EXPECT_EQ(qobject_cast<QLineEdit*>(In(d, "edit_key1"))->text().toStdString(), "A") << "the other box keeps its key";
}

// Z and 7 are stored as their Qt key codes 0x5A and 0x37 and shown as typed. F1, Space, Control
// and Backspace store 0 and empty the box.
INSTANTIATE_TEST_SUITE_P(Keys, CapturedKey,
                         ::testing::Values(KeyCase{"Letter", Qt::Key_Z, 0x5A, "Z"}, KeyCase{"Digit", Qt::Key_7, 0x37, "7"},
                                           KeyCase{"FunctionKey", Qt::Key_F1, 0, ""},
                                           KeyCase{"Space", Qt::Key_Space, 0, ""},
                                           KeyCase{"Modifier", Qt::Key_Control, 0, ""},
                                           KeyCase{"Backspace", Qt::Key_Backspace, 0, ""}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(CombkeyTest, TheSetButtonShowsTheStoredRecordAndCancelKeepsIt) {
  Bind(2, 302);
  // Set straight into the binding and saved, so the dialog opens on a record no capture in it
  // would produce.
  BindingOf(0, 2).keys = {0x81, 0x70, 0x41};  // left Ctrl, right Windows key; F1 from a hand-edited file
  settings->m_currentProfile.Save();
  std::vector<bool> ticked;
  QString key1, key2;
  Answer([&](vtui::SHostDialog& d) {
    for (const char* box : {"btn_left_Ctrl", "btn_left_Shift", "btn_left_Alt", "btn_left_Winkey", "btn_right_Ctrl",
                            "btn_right_Shift", "btn_right_Alt", "btn_right_Winkey"}) {
      // Boxes are read in bit order: bit i of the modifier byte is the i-th box listed.
      ticked.push_back(qobject_cast<QAbstractButton*>(In(d, box))->isChecked());
    }
    key1 = qobject_cast<QLineEdit*>(In(d, "edit_key1"))->text();
    key2 = qobject_cast<QLineEdit*>(In(d, "edit_key2"))->text();
    ClickIn(d, "btn_left_Alt");
    ClickIn(d, "btn_left_Ctrl");
    ClickIn(d, "btn_left_Ctrl");  // twice: as it was
    ClickIn(d, "btn_CANCEL");
  });
  dlg->EditFunctionParameters(InSlot(2, "funcbtn_set"));
  // 0x81 is bit 0 plus bit 7, so only the first (left Ctrl) and last (right Windows key) boxes are
  // ticked.
  EXPECT_EQ(ticked, (std::vector<bool>{true, false, false, false, false, false, false, true}));
  // The stored 0x70 is shown as "F1", although typing F1 into the dialog clears the box.
  EXPECT_EQ(key1, "F1");
  EXPECT_EQ(key2, "A");
  EXPECT_EQ(BindingOf(0, 2).keys, (KeyCombination{0x81, 0x70, 0x41})) << "cancelled: the binding stays";
}

// Each click flips one bit. Right Alt is the seventh box (bit 6, 0x40), and left Windows clicked
// twice is back to 0. The dialog starts from all-zero keys.
TEST_F(CombkeyTest, ModifierClicksToggleTheirBitTwiceMeansUnchanged) {
  MOUSEFUCTION::CMouseCombkeyDialog d;
  QTimer::singleShot(0, &d, [&] {
    if (QTest::qWaitForWindowExposed(&d)) {
      ClickIn(d, "btn_right_Alt");
      ClickIn(d, "btn_left_Winkey");
      ClickIn(d, "btn_left_Winkey");
    }
    d.EndDialog(vtui::kDialogOk);
  });
  ASSERT_EQ(d.DoModal(), vtui::kDialogOk);
  EXPECT_EQ(d.Keys(), (KeyCombination{0x40, 0, 0}));
}

// --- my application and the laser pointer ----------------------------------------------------

TEST_F(CombkeyTest, MyApplicationTakesTheProgramFromThePickerAndTheFlag) {
  // A small executable file for the picker to choose, written under the test's own folder.
  const fs::path program = m_root / "bin" / "slides";
  fs::create_directories(program.parent_path());
  std::ofstream(program) << "#!/bin/sh\n";
  fs::permissions(program, fs::perms::owner_all);
  bool pathTypable = true;
  Answer([&](vtui::SHostDialog& d) {
    // The path box must be read-only, so a path can only come from the picker.
    pathTypable = !qobject_cast<QLineEdit*>(In(d, "edit"))->isReadOnly();
    // Scheduled before the click, because the click blocks in the picker's modal loop. The timer
    // fires inside that loop.
    QTimer::singleShot(0, [&] { PickInFileDialog(QString::fromStdString(program.string())); });
    ClickIn(d, "openfiledlgbtn");
    ClickIn(d, "check_AllowMultInstance");
    ClickIn(d, "okbtn");
  });
  Bind(1, 206);
  EXPECT_FALSE(pathTypable);
  EXPECT_EQ(dlg->dialogsShown, std::vector<QString>{"My application"});
  // The flag is true from the one click on the multiple-instance box, and the path is the picked
  // one.
  EXPECT_EQ(BindingOf(0, 1).application, (ApplicationEntry{true, program.wstring()}));
  CProfile stored(settings->m_currentProfile.Name());
  ASSERT_TRUE(stored.Load());
  EXPECT_EQ(stored.At(1).application, (ApplicationEntry{true, program.wstring()}));
}

TEST_F(CombkeyTest, MyApplicationPickedThenCancelledLeavesTheBinding) {
  // A stored entry that the dialog opens on. Picking /bin/sh and then cancelling must leave both
  // its flag and its path.
  Bind(1, 206);
  BindingOf(0, 1).application = {false, L"/usr/bin/true"};
  settings->m_currentProfile.Save();
  Answer([&](vtui::SHostDialog& d) {
    QTimer::singleShot(0, [] { PickInFileDialog(QStringLiteral("/bin/sh")); });
    ClickIn(d, "openfiledlgbtn");
    ClickIn(d, "canclebtn");
  });
  dlg->EditFunctionParameters(InSlot(1, "funcbtn_set"));
  EXPECT_EQ(BindingOf(0, 1).application, (ApplicationEntry{false, L"/usr/bin/true"}));
}

TEST_F(CombkeyTest, LaserPointerDefaultImageLiesInThePicturesFolderAndIsProvided) {
  std::string shownPath;
  Answer([&](vtui::SHostDialog& d) {
    // Typed text is never read back.
    QTest::keyClicks(In(d, "edit"), "/typed/elsewhere.png");
    ClickIn(d, "defaultbtn");
    shownPath = qobject_cast<QLineEdit*>(In(d, "edit"))->text().toStdString();
    ClickIn(d, "okbtn");
  });
  Bind(0, 101);
  // The default image lies under HOME, which SetUp pointed into m_root, so this path and the file
  // written there belong to this test.
  const fs::path expected = m_home / "Pictures" / "Veltrio" / "defaultpointer.png";
  EXPECT_EQ(dlg->dialogsShown, std::vector<QString>{"Laser pointer"});
  EXPECT_EQ(BindingOf(0, 0).pointerImagePath, expected.wstring());
  EXPECT_EQ(shownPath, expected.string());
  EXPECT_FALSE(QImage(QString::fromStdString(expected.string())).isNull()) << "the default image is there to show";
}

TEST_F(CombkeyTest, LaserPointerImageFromThePickerAndTypedTextIgnored) {
  const fs::path image = m_root / "dot.png";
  QImage dot(16, 16, QImage::Format_ARGB32);
  dot.fill(Qt::green);
  ASSERT_TRUE(dot.save(QString::fromStdString(image.string())));
  Answer([&](vtui::SHostDialog& d) {
    QTimer::singleShot(0, [&] { PickInFileDialog(QString::fromStdString(image.string())); });
    ClickIn(d, "openfiledlgbtn");
    QTest::keyClicks(In(d, "edit"), "x");
    ClickIn(d, "okbtn");
  });
  Bind(0, 101);
  EXPECT_EQ(BindingOf(0, 0).pointerImagePath, image.wstring());

  // Confirmed right after the menu without browsing: empty, the overlay's own image.
  Answer([](vtui::SHostDialog& d) { ClickIn(d, "okbtn"); });
  Bind(0, 101);
  EXPECT_EQ(BindingOf(0, 0).pointerImagePath, L"");
}

// --- the device chooser ----------------------------------------------------------------------

class ChooserTest : public DialogTest {
 protected:
  // DeviceStatus is shared across tests, so it is cleared both before and after each one.
  void SetUp() override {
    DialogTest::SetUp();
    ResetStatus();
  }
  void TearDown() override {
    ResetStatus();
    DialogTest::TearDown();
  }
  static void ResetStatus() {
    DeviceStatus.bLinked = false;
    DeviceStatus.nModelId = 0;
  }
};

TEST_F(ChooserTest, AReportedModelIsTakenAndTheChooserClosesByItselfAfterASecond) {
  // A linked status with a known model lets the chooser pick style 3 itself. runDialog never ends
  // the dialog, so it must close on its own.
  g_bDevicePresent = true;
  DeviceStatus.bLinked = true;
  DeviceStatus.nModelId = 3;
  bool closedAtOnce = true;
  dlg->runDialog = [&](vtui::SHostDialog& d) {
    // At 300 ms the dialog must still be open, which shows the close is delayed and not immediate.
    QTimer::singleShot(300, &d, [&] { closedAtOnce = !d.IsRunning(); });
    return d.DoModal();
  };
  dlg->RunDeviceChooser();
  EXPECT_FALSE(closedAtOnce) << "it stays a moment, so the user sees the model";
  EXPECT_EQ(settings->m_nDevStyeID, 3);
  // Style 3 switches both pictures to their C skins.
  EXPECT_EQ(Skin(Find("img_mousepic")), "skin_mouseC_msC");
  EXPECT_EQ(Skin(Find("pagegestures_img_bk")), "skin_pagegestures_imgC_bk");
  CGlobalSettings next;
  next.StartUp();
  EXPECT_EQ(next.m_nDevStyeID, 3) << "the model is kept for the next start";
}

// The model arrives while the chooser waits: the remote's report, not a poll, ends the wait.
TEST_F(ChooserTest, AModelReportedWhileItWaitsIsTakenAndClosesItASecondLater) {
  g_bDevicePresent = true;
  bool waited = false, closedAtOnce = true;
  dlg->runDialog = [&](vtui::SHostDialog& d) {
    // After 200 ms the dialog is still waiting with no model. Emitting Changed hands it one, and
    // 300 ms later it must still be open.
    QTimer::singleShot(200, &d, [&] {
      waited = d.IsRunning();
      DeviceStatus.bLinked = true;
      DeviceStatus.nModelId = 1;
      emit MOUSEFUCTION::CDeviceStatusNotifier::Instance().Changed();  // as the reader thread does
      QTimer::singleShot(300, &d, [&] { closedAtOnce = !d.IsRunning(); });
    });
    return d.DoModal();
  };
  dlg->RunDeviceChooser();
  EXPECT_TRUE(waited) << "no model yet: it waits";
  EXPECT_FALSE(closedAtOnce) << "it stays a moment, so the user sees the model";
  EXPECT_EQ(settings->m_nDevStyeID, 1);
}

// click names the model button to press. style is the expected m_nDevStyeID, and label the
// expected DevName text.
struct ChooserCase {
  const char* name;
  bool linked;
  int reportedModel;
  const char* click;  // null: closed with Escape
  int style;
  const char* label;
};

class ChooserByHand : public ChooserTest, public ::testing::WithParamInterface<ChooserCase> {};

// Without a usable report the chooser waits for the user.
TEST_P(ChooserByHand, WaitsForAClickOrKeepsTheStyleWhenClosed) {
  const ChooserCase& c = GetParam();
  g_bDevicePresent = true;
  DeviceStatus.bLinked = c.linked;
  DeviceStatus.nModelId = static_cast<uint8_t>(c.reportedModel);
  Answer([&c](vtui::SHostDialog& d) {
    // Waits 150 ms first, so an automatic pick would already have closed the dialog and failed the
    // assertion.
    QTest::qWait(150);
    ASSERT_TRUE(d.IsRunning()) << "still waiting";
    if (c.click) ClickIn(d, c.click);
    else QTest::keyClick(&d, Qt::Key_Escape);
  });
  dlg->RunDeviceChooser();
  EXPECT_EQ(settings->m_nDevStyeID, c.style);
  EXPECT_EQ(dlg->FindChildByName(u"DevName")->property("text").toString().toStdString(), c.label);
}

// Without a link, the reported model is ignored. A linked but unknown model 7 also waits for the
// click. Escape leaves the style at 2, as at start, and the label listed for style 2 stays.
INSTANTIATE_TEST_SUITE_P(
    Reports, ChooserByHand,
    ::testing::Values(ChooserCase{"NoReportClickA", false, 0, "btn_mouseA", 1, ""},
                      ChooserCase{"UnknownModelClickC", true, 7, "btn_mouseC", 3, ""},
                      ChooserCase{"NotLinkedClickB", false, 1, "btn_mouseB", 2, "Tarsel Remote"},
                      ChooserCase{"ClosedKeepsTheStyle", false, 0, nullptr, 2, "Tarsel Remote"}),
    [](const ::testing::TestParamInfo<ChooserCase>& info) { return std::string(info.param.name); });

TEST_F(ChooserTest, OnlyOneChooserAtATime) {
  g_bDevicePresent = true;
  int nested = 0;
  Answer([&](vtui::SHostDialog& d) {
    // Swapped in while the chooser runs. Any nested chooser would bump nested and be cancelled at
    // once.
    dlg->runDialog = [&](vtui::SHostDialog&) { return ++nested, vtui::kDialogCancel; };
    // A second OnDeviceFound while one chooser is open must not run another, so nested stays 0 and
    // the click still sets style 1.
    dlg->OnDeviceFound();  // a replug while the chooser is open
    ClickIn(d, "btn_mouseA");
  });
  dlg->OnDeviceFound();
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(settings->m_nDevStyeID, 1);
}

}  // namespace
