// devbench-fake-notifications RECORD_FILE: owns org.freedesktop.Notifications on the session bus
// (DBUS_SESSION_BUS_ADDRESS) and records every notification asked for. The record file is
// created once the name is ours, so a test that sees it can start the program under test.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QFile>
#include <cstdio>

#include "tools/fake-notifications/notification_server.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: devbench-fake-notifications RECORD_FILE\n");
    return 2;
  }
  const QString record = QString::fromLocal8Bit(argv[1]);
  devbench::tools::NotificationServer server(record);
  devbench::tools::ClickControl control(server);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                          QDBusConnection::ExportAllSlots) ||
      !bus.registerObject(QStringLiteral("/devbench/FakeNotifications"), &control,
                          QDBusConnection::ExportAllSlots) ||
      !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
    std::fprintf(stderr, "devbench-fake-notifications: %s\n",
                 qPrintable(bus.lastError().message()));
    return 1;
  }
  QFile file(record);
  if (!file.open(QIODevice::Append)) return 1;
  file.close();
  return QCoreApplication::exec();
}
