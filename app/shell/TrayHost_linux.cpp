// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/TrayHost.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";

}  // namespace

// Qt's tray icon is a StatusNotifierItem when a watcher is on the session bus and says that a
// host is registered; Qt decides so once, when the icon is made.
bool TrayHostShowsExportedMenus() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(QLatin1String(kWatcher)))
    return false;
  QDBusMessage get = QDBusMessage::createMethodCall(QLatin1String(kWatcher), QStringLiteral("/StatusNotifierWatcher"),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << QLatin1String(kWatcher) << QStringLiteral("IsStatusNotifierHostRegistered");
  const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);  // a watcher that hangs costs the start 2 s
  return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
         reply.arguments().first().value<QDBusVariant>().variant().toBool();
}
