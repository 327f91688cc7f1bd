// SPDX-License-Identifier: GPL-3.0-or-later
// A StatusNotifierItem host for the tests: owns org.kde.StatusNotifierWatcher on the session
// bus (the one DBUS_SESSION_BUS_ADDRESS names), says a host is registered, and prints every
// item that registers as "registered <service>". Commands on standard input, one a line, go to
// the last item registered: "activate" (a left click), "context" (a right click), "layout" (prints
// the entries of the menu it exports over D-Bus, "menu <label>" each, then "menu end"), "click
// <label>" (clicks that entry of the exported menu, as a host that shows it does).

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

class Watcher final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
  Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)

 public:
  bool IsStatusNotifierHostRegistered() const { return true; }
  int ProtocolVersion() const { return 0; }
  QStringList RegisteredStatusNotifierItems() const { return m_items; }

  void Send(const QString& method) {
    if (m_items.isEmpty()) {
      std::printf("no item\n");
      std::fflush(stdout);
      return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(m_items.last(), QStringLiteral("/StatusNotifierItem"),
                                                       QStringLiteral("org.kde.StatusNotifierItem"), method);
    call << 0 << 0;
    QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
  }

  // The top-level entries of the item's exported menu: (id, label); empty without one.
  std::vector<std::pair<int, QString>> MenuEntries() {
    std::vector<std::pair<int, QString>> entries;
    const QString path = MenuPath();
    if (path.isEmpty()) return entries;
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_items.last(), path, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
    call << 0 << -1 << QStringList();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) return entries;
    const QDBusArgument root = reply.arguments().at(1).value<QDBusArgument>();
    int rootId = 0;
    QVariantMap rootProperties;
    root.beginStructure();
    root >> rootId >> rootProperties;
    root.beginArray();
    while (!root.atEnd()) {
      QDBusVariant child;
      root >> child;
      const QDBusArgument entry = child.variant().value<QDBusArgument>();
      int id = 0;
      QVariantMap properties;
      entry.beginStructure();
      entry >> id >> properties;
      entry.endStructure();
      entries.emplace_back(id, properties.value(QStringLiteral("label")).toString());
    }
    root.endArray();
    root.endStructure();
    return entries;
  }

  void PrintMenu() {
    for (const auto& entry : MenuEntries()) std::printf("menu %s\n", qPrintable(entry.second));
    std::printf("menu end\n");
    std::fflush(stdout);
  }

  void Click(const QString& label) {
    for (const auto& [id, entry] : MenuEntries()) {
      if (entry != label) continue;
      QDBusMessage event =
          QDBusMessage::createMethodCall(m_items.last(), MenuPath(), QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
      event << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
      QDBusConnection::sessionBus().call(event, QDBus::NoBlock);
      return;
    }
    std::printf("no entry %s\n", qPrintable(label));
    std::fflush(stdout);
  }

 public slots:
  void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
    // An item names its bus name, or only its object path on the caller's connection.
    const QString name = service.startsWith(QLatin1Char('/')) ? message.service() : service;
    m_items.append(name);
    std::printf("registered %s\n", qPrintable(name));
    std::fflush(stdout);
    emit StatusNotifierItemRegistered(name);
  }
  void RegisterStatusNotifierHost(const QString&) {}

 signals:
  void StatusNotifierItemRegistered(const QString& service);
  void StatusNotifierItemUnregistered(const QString& service);
  void StatusNotifierHostRegistered();

 private:
  // The object path of the item's exported menu; empty when it exports none.
  QString MenuPath() {
    if (m_items.isEmpty()) return {};
    QDBusMessage get = QDBusMessage::createMethodCall(m_items.last(), QStringLiteral("/StatusNotifierItem"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    const QString path = reply.arguments().first().value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
    return path == QLatin1String("/NO_DBUSMENU") ? QString() : path;
  }

  QStringList m_items;
};

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  Watcher watcher;
  if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                              QDBusConnection::ExportAllProperties) ||
      !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
    std::fprintf(stderr, "sni-watcher: cannot own org.kde.StatusNotifierWatcher: %s\n",
                 qPrintable(bus.lastError().message()));
    return 1;
  }
  std::printf("watching\n");
  std::fflush(stdout);

  std::string line;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[256];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count <= 0) {
      QCoreApplication::quit();
      return;
    }
    line.append(buffer, static_cast<size_t>(count));
    for (size_t end; (end = line.find('\n')) != std::string::npos; line.erase(0, end + 1)) {
      const std::string command = line.substr(0, end);
      if (command == "activate") watcher.Send(QStringLiteral("Activate"));
      else if (command == "context") watcher.Send(QStringLiteral("ContextMenu"));
      else if (command == "layout") watcher.PrintMenu();
      else if (command.rfind("click ", 0) == 0) watcher.Click(QString::fromStdString(command.substr(6)));
    }
  });
  return QCoreApplication::exec();
}

#include "sni_watcher.moc"
