// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the finished windows, for a reviewer: the three pages with a bound profile and an
// open function menu. Written to VELTRIO_SCREENSHOTS (printed by the test).

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTableWidget>
#include <QTimer>

#include "MainDlgFixture.h"
#include "shell/DefaultDeviceChooserDialog.h"
#include "shell/LaserPointSettingDialog.h"
#include "shell/ModeNote.h"
#include "shell/ModeRulesDialog.h"
#include "shell/MouseCombkeyDialog.h"
#include "shell/MyApplicationDialog.h"
#include "shell/ProfileDialogs.h"
#include "vtui/STabCtrl.h"

namespace {

// Falls back to a folder under the system temp folder and creates it if missing.
QString ShotFolder() {
  QString folder = qEnvironmentVariable("VELTRIO_SCREENSHOTS", QDir::temp().filePath("veltrio-screenshots"));
  QDir().mkpath(folder);
  return folder;
}

// The window on a neutral backdrop, with any open popups drawn where they are on screen.
QImage Shot(QWidget* window, const std::vector<QWidget*>& popups = {}) {
  // Screen areas of the window and popups are joined and padded 24 px on each side; a window at
  // (100,100) sized 800×600 gives an area at (76,76) sized 848×648, and the window is drawn at
  // (24,24).
  QRect area = window->frameGeometry();
  for (QWidget* popup : popups) area |= popup->frameGeometry();
  area.adjust(-24, -24, 24, 24);
  QImage image(area.size(), QImage::Format_ARGB32);
  image.fill(QColor("#8e97a8"));
  QPainter painter(&image);
  painter.drawPixmap(window->frameGeometry().topLeft() - area.topLeft(), window->grab());
  // Popups are drawn after the window so they lie on top, as on screen.
  for (QWidget* popup : popups) painter.drawPixmap(popup->frameGeometry().topLeft() - area.topLeft(), popup->grab());
  return image;
}

class ScreenshotTest : public MainDlgTest {
 protected:
  // Three saved profiles with Keynote current, gestures on and following on with three rules, so
  // every page and dialog has content to show.
  void BeforeStart() override {
    for (const wchar_t* name : {L"Keynote", L"Lecture hall", L"Video night"}) ASSERT_TRUE(CProfile(name).Save());
    CGlobalSettings stored;
    stored.StartUp();
    stored.m_strCurrentprofileName = L"Keynote";
    stored.m_benablegesture = true;
    ASSERT_TRUE(stored.SaveGlobalSettings());
    ASSERT_TRUE(SaveModeFollow({true, true, {{L"soffice.bin", 3}, {L"firefox-esr", 1}, {L"mpv", 2}}}));
  }
  // Slots 0–2 get button functions and slots 3–10 swipe functions; slot 10 is then cleared again,
  // leaving one slot without a binding.
  void BindSample() {
    const int buttons[3] = {901, 902, 101};
    for (int slot = 0; slot < 3; ++slot) Bind(slot, buttons[slot]);
    const int swipes[8] = {703, 702, 402, 403, 801, 803, 804, 504};
    for (int slot = 3; slot < 11; ++slot) Bind(slot, swipes[slot - 3]);
    ClearSlot(10);
  }
  // Clears through the slot's close button, the same path as a user's click.
  void ClearSlot(int slot) { dlg->ClearFunctionSlot(InSlot(slot, "funcbtn_close")); }
  void Save(const QImage& image, const char* name) {
    const QString path = QDir(ShotFolder()).filePath(QString::fromLatin1(name));
    ASSERT_TRUE(image.save(path)) << path.toStdString();
    // The path is printed so whoever runs the test can find the picture.
    std::printf("screenshot: %s\n", qPrintable(path));
  }
};

TEST_F(ScreenshotTest, ThreePagesWithABoundProfile) {
  BindSample();
  g_bDevicePresent = true;
  dlg->ShowInstance();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
  Click(Find("btn_buttons"));
  Save(Shot(dlg.get()), "page-buttons.png");
  Click(Find("btn_gestures"));
  Save(Shot(dlg.get()), "page-gestures.png");
  Click(Find("btn_settings"));
  Save(Shot(dlg.get()), "page-settings.png");
}

TEST_F(ScreenshotTest, OpenFunctionMenu) {
  BindSample();
  g_bDevicePresent = true;
  dlg->ShowInstance();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
  Click(Find("btn_buttons"));
  Click(Find("btn_presentation"));
  QWidget* picture = InSlot(1, "pngshow");
  QCursor::setPos(picture->mapToGlobal(picture->rect().center()));
  // ShowFunctionMenu runs the menu in a loop of its own, so the picture is taken from timers
  // queued beforehand: after 200 ms the first group is highlighted, 400 ms later its submenu gets
  // its third entry highlighted, 100 ms of painting follow, then both menus are shot and closed so
  // the call returns.
  QImage image;
  // While the menu runs: open the first group, take the picture, then dismiss everything.
  QTimer::singleShot(200, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* group = menu->actions().value(0);
    menu->setActiveAction(group);
    QTimer::singleShot(400, [&, menu, group] {
      QMenu* sub = group->menu();
      sub->setActiveAction(sub->actions().value(2));
      QTest::qWait(100);
      image = Shot(dlg.get(), {menu, sub});
      sub->close();
      menu->close();
    });
  });
  dlg->menuChoice = nullptr;
  dlg->ShowFunctionMenu(picture);
  // Stays null if the timers never found the menu, failing here instead of saving an empty
  // picture.
  ASSERT_FALSE(image.isNull());
  Save(image, "function-menu.png");
}

// Each dialog as it opens over the window, filled as a user would have it.
TEST_F(ScreenshotTest, EveryDialog) {
  // Each dialog is hidden after its picture so the next one is shot alone.
  auto shoot = [&](vtui::SHostDialog& dialog, const char* name) {
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    Save(Shot(&dialog), name);
    dialog.hide();
  };
  MOUSEFUCTION::CNewProfileDialog newProfile;
  newProfile.NameEdit()->setText(QStringLiteral("Lecture hall"));
  shoot(newProfile, "dialog-new-profile.png");
  MOUSEFUCTION::CDelCurrentProfileDialog deleteProfile;
  shoot(deleteProfile, "dialog-delete-profile.png");
  MOUSEFUCTION::CResetToDefaultDialog reset;
  shoot(reset, "dialog-reset-to-default.png");
  MOUSEFUCTION::CMouseCombkeyDialog combkey;
  combkey.SetKeys({0x03, 0x4B, 0x70});
  shoot(combkey, "dialog-custom-key.png");
  MOUSEFUCTION::CMyApplicationDialog application;
  application.SetApplication(L"/usr/share/applications/org.kde.okular.desktop", true);
  shoot(application, "dialog-my-application.png");
  MOUSEFUCTION::CLaserPointSettingDialog pointer;
  pointer.SetImagePath(L"/home/teacher/Pictures/Veltrio/defaultpointer.png");
  shoot(pointer, "dialog-laser-pointer.png");
  MOUSEFUCTION::CDefaultDeviceChooserDialog chooser(*settings);
  shoot(chooser, "dialog-device-chooser.png");
  // Built on the three rules saved in BeforeStart, with row 1 selected so a chosen row shows.
  MOUSEFUCTION::CModeRulesDialog rules(settings->m_modeFollow.rules);
  rules.RuleList()->selectRow(1);
  shoot(rules, "dialog-mode-rules.png");
}

TEST_F(ScreenshotTest, ModeNoteOverTheWindow) {
  dlg->ShowInstance();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
  QCursor::setPos(dlg->geometry().center());
  // Following is on from BeforeStart, so soffice.bin switches to mode 3 and brings up the note.
  dlg->OnProgramInFront(L"soffice.bin");
  ASSERT_NE(dlg->ModeNote(), nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg->ModeNote()));
  Save(Shot(dlg.get(), {dlg->ModeNote()}), "mode-note.png");
}

}  // namespace
