/*
 * Implements the fake service's D-Bus slots and the click control. Notify hands out ids and
 * appends each call to the record file as one compact JSON line. ClickControl reads the server's
 * latest id and emits ActionInvoked for it on the session bus.
 */
#include "tools/fake-notifications/notification_server.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace devbench::tools {

uint NotificationServer::Notify(const QString& app, uint replacesId, const QString& icon,
                                const QString& summary, const QString& body,
                                const QStringList& actions, const QVariantMap&, int) {
  // A nonzero replacesId is reused and becomes latestId_, so later new notifications count on from
  // it: latest 3, replace 10 gives 10, and the next new one gives 11. The first one gets 1.
  latestId_ = replacesId != 0 ? replacesId : latestId_ + 1;
  const QJsonObject line{{"id", static_cast<qint64>(latestId_)},
                         {"app", app},
                         {"icon", icon},
                         {"summary", summary},
                         {"body", body},
                         {"actions", QJsonArray::fromStringList(actions)}};
  QFile file(recordFile_);
  // When the record file cannot be opened, the call goes unrecorded but its id is still returned.
  if (file.open(QIODevice::Append)) {
    file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + "\n");
  }
  return latestId_;
}

QStringList NotificationServer::GetCapabilities() {
  return {QStringLiteral("actions"), QStringLiteral("body")};
}

void NotificationServer::CloseNotification(uint) {}

QString NotificationServer::GetServerInformation(QString& vendor, QString& version,
                                                 QString& specVersion) {
  vendor = QStringLiteral("devbench");
  version = QStringLiteral("1");
  specVersion = QStringLiteral("1.2");
  return QStringLiteral("devbench-fake-notifications");
}

bool ClickControl::Click() { return Choose(QStringLiteral("default")); }

bool ClickControl::Choose(const QString& action) {
  // 0 means Notify was never called, so no signal is sent.
  if (server_.LatestId() == 0) return false;
  QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                   QStringLiteral("org.freedesktop.Notifications"),
                                                   QStringLiteral("ActionInvoked"));
  // Arguments go id first, then the action key, matching ActionInvoked(uint, QString); the result
  // says only whether the bus accepted the signal.
  signal << server_.LatestId() << action;
  return QDBusConnection::sessionBus().send(signal);
}

}  // namespace devbench::tools
