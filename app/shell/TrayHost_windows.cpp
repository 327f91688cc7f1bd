// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/TrayHost.h"

// The notification area opens no menu of its own: the icon shows the skinned one.
bool TrayHostShowsExportedMenus() { return false; }
