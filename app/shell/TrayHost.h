// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What kind of tray the desktop has, as far as the tray icon's menu is concerned: one backend
// per OS (TrayHost_linux.cpp, TrayHost_windows.cpp).

// True when the tray icon is shown by a host that shows only menus exported over D-Bus (a
// StatusNotifierItem host): the icon must then hand its menu to Qt to export. False on XEmbed
// trays and on Windows, where the icon opens the skinned menu itself.
// Thread: the GUI thread, before the icon is shown; asks the session bus at most 2 s.
bool TrayHostShowsExportedMenus();
