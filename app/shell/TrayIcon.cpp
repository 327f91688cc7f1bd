// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/TrayIcon.h"

#include "shell/TrayHost.h"

#include "vtui/SMenuEx.h"
#include "vtui/SkinPicture.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QWidget>

// The exported menu is set before the icon is shown.
CTrayIcon::CTrayIcon(QWidget& mainWindow, std::function<void()> onExit)
    : m_mainWindow(mainWindow), m_onExit(std::move(onExit)) {
  m_icon.setIcon(QIcon(vtui::SkinPicture::Path(QStringLiteral("ICON_LOGO"))));
  m_icon.setToolTip(QStringLiteral("Veltrio"));
  // Reasons other than Trigger and Context, such as a double or middle click, do nothing.
  connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) ToggleMainWindow();
    else if (reason == QSystemTrayIcon::Context) ShowMenu(QCursor::pos());
  });
  if (TrayHostShowsExportedMenus()) ExportMenu();
  m_icon.show();
}

// m_exportedMenu is declared after m_icon, so it is destroyed first. Detaching it here keeps the
// icon from holding a deleted menu.
CTrayIcon::~CTrayIcon() {
  m_icon.hide();
  m_icon.setContextMenu(nullptr);
}

// Separators are copied as they are, and each other entry's command comes from its action data. If
// the menu fails to load, nothing is exported and ExportedMenu() stays null.
void CTrayIcon::ExportMenu() {
  std::unique_ptr<vtui::SMenuEx> skinned = vtui::SMenuEx::Load(QStringLiteral("menu_tray"));
  if (!skinned) return;
  m_exportedMenu = std::make_unique<QMenu>();
  for (QAction* entry : skinned->Menu()->actions()) {
    if (entry->isSeparator()) {
      m_exportedMenu->addSeparator();
      continue;
    }
    const int command = entry->data().toInt();
    m_exportedMenu->addAction(entry->text(), this, [this, command] { Perform(command); });
  }
  m_icon.setContextMenu(m_exportedMenu.get());
}

// Only kExitCommand acts. The 0 a dismissed menu returns, and any other command, is ignored.
void CTrayIcon::Perform(int command) {
  // The exit path deletes this icon, so it runs from the event loop once the click handling
  // that chose it has returned, not inside it.
  if (command == kExitCommand && m_onExit) QMetaObject::invokeMethod(this, m_onExit, Qt::QueuedConnection);
}

void CTrayIcon::ToggleMainWindow() {
  if (m_mainWindow.isVisible()) {  // also true while minimised
    m_mainWindow.hide();
    return;
  }
  m_mainWindow.show();  // in the state it had, minimised included
  m_mainWindow.raise();
  m_mainWindow.activateWindow();
}

void CTrayIcon::ShowMenu(QPoint globalPos) {
  std::unique_ptr<vtui::SMenuEx> menu = vtui::SMenuEx::Load(QStringLiteral("menu_tray"));
  if (!menu) return;
  // The flag covers exactly the run of Exec, so RunsMenu() is true only while the menu's own loop
  // runs.
  m_runsMenu = true;
  const int command = menu->Exec(globalPos);
  m_runsMenu = false;
  Perform(command);
}
