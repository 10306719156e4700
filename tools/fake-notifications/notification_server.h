#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace devbench::tools {

// Plays the desktop's notification service for the end-to-end tests: answers Notify with a new
// number and records the call as one JSON line ("id", "app", "icon", "summary", "body",
// "actions") in the record file.
class NotificationServer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  explicit NotificationServer(QString recordFile) : recordFile_(std::move(recordFile)) {}

  uint LatestId() const { return latestId_; }

 public slots:
  uint Notify(const QString& app, uint replacesId, const QString& icon, const QString& summary,
              const QString& body, const QStringList& actions, const QVariantMap& hints,
              int timeout);
  QStringList GetCapabilities();
  void CloseNotification(uint id);
  QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

 private:
  QString recordFile_;
  uint latestId_ = 0;
};

// What the test does as the user: org.devbench.FakeNotifications.Click at
// /devbench/FakeNotifications clicks the latest notification, which the service announces with
// ActionInvoked(id, "default"); Choose(action) presses one of its buttons, ActionInvoked(id,
// action).
class ClickControl : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.devbench.FakeNotifications")
 public:
  explicit ClickControl(const NotificationServer& server) : server_(server) {}

 public slots:
  // False when nothing was shown yet.
  bool Click();
  bool Choose(const QString& action);

 private:
  const NotificationServer& server_;
};

}  // namespace devbench::tools
