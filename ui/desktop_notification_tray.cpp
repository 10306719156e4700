#include <QSystemTrayIcon>

#include "ui/desktop_notification.h"

namespace devbench {

// Windows shows it as the tray icon's balloon, which can only be clicked: there is no "skip" here.
DesktopNotification::DesktopNotification(QSystemTrayIcon& trayIcon, std::function<void()> clicked,
                                         std::function<void()> skipped)
    : trayIcon_(trayIcon), clicked_(std::move(clicked)), skipped_(std::move(skipped)) {
  connect(&trayIcon_, &QSystemTrayIcon::messageClicked, this, [this] { clicked_(); });
}

void DesktopNotification::Show(const QString& title, const QString& text) {
  ShowInTray(title, text);
}

// No notification service reports actions here; the slot exists for the D-Bus one.
void DesktopNotification::OnActionInvoked(uint, const QString&) {}

void DesktopNotification::ShowInTray(const QString& title, const QString& text) {
  trayIcon_.showMessage(title, text, QSystemTrayIcon::Information);
}

}  // namespace devbench
