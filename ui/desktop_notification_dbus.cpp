#include "ui/desktop_notification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVariantMap>

#include "core/translator.h"
#include "ui/qt_text.h"

namespace devbench {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
constexpr int kServiceTimeoutMs = 10000;
// The server decides how long the notification stays.
constexpr int kServerDefaultTimeout = -1;

}  // namespace

DesktopNotification::DesktopNotification(QSystemTrayIcon& trayIcon, std::function<void()> clicked,
                                         std::function<void()> skipped)
    : trayIcon_(trayIcon), clicked_(std::move(clicked)), skipped_(std::move(skipped)) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    bus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                SLOT(OnActionInvoked(uint, QString)));
  }
  // Qt's X11 tray icon takes any click on the icon while its message shows for a click on the
  // message, also the right click that opens the tray menu: the window would open over the menu
  // and its entry that skips the build. So the click counts only once the same press has not
  // turned out to open the menu.
  connect(&trayIcon_, &QSystemTrayIcon::messageClicked, this, [this] {
    menuOpened_ = false;
    QTimer::singleShot(0, this, [this] {
      if (!menuOpened_) clicked_();
    });
  });
  connect(&trayIcon_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Context) menuOpened_ = true;
          });
}

void DesktopNotification::Show(const QString& title, const QString& text) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return ShowInTray(title, text);
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
  // The application name, no notification to replace, the program's icon by name, the texts,
  // the click as the "default" action and "skip" beside it, no hints.
  call << QStringLiteral("devbench") << uint{0} << QStringLiteral("com.tarnvale.devbench") << title
       << text
       << QStringList{QStringLiteral("default"), ToQ(Tr("查看")), QStringLiteral("skip"),
                      ToQ(Tr("跳过此版本"))}
       << QVariantMap() << kServerDefaultTimeout;
  // Asynchronous, because a notification server started on demand may take seconds to answer.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kServiceTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, title, text] {
    const QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError()) {
      ShowInTray(title, text);
    } else {
      shownId_ = reply.value();
    }
    watcher->deleteLater();
  });
}

void DesktopNotification::OnActionInvoked(uint id, const QString& action) {
  if (id != shownId_ || shownId_ == 0) return;
  if (action == QStringLiteral("default")) clicked_();
  if (action == QStringLiteral("skip")) skipped_();
}

void DesktopNotification::ShowInTray(const QString& title, const QString& text) {
  trayIcon_.showMessage(title, text, QSystemTrayIcon::Information);
}

}  // namespace devbench
