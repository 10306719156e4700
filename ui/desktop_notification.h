#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QSystemTrayIcon;

namespace devbench {

// A short desktop notification that does something when clicked: through the desktop's
// notification service (org.freedesktop.Notifications on the session bus, with a "default"
// action and a second one, "skip", that the service may show as a button), or, where there is no
// session bus or nobody answers for that service, as the tray icon's message, which can only be
// clicked. On Windows it is always the tray icon's message (a balloon).
class DesktopNotification : public QObject {
  Q_OBJECT
 public:
  DesktopNotification(QSystemTrayIcon& trayIcon, std::function<void()> clicked,
                      std::function<void()> skipped);

  void Show(const QString& title, const QString& text);

 private slots:
  void OnActionInvoked(uint id, const QString& action);

 private:
  void ShowInTray(const QString& title, const QString& text);

  QSystemTrayIcon& trayIcon_;
  std::function<void()> clicked_;
  std::function<void()> skipped_;
  // The service's number for our latest notification; its clicks are ours, others' are not.
  uint shownId_ = 0;
  // The press that clicked the tray icon's message opened the tray menu (X11 only).
  bool menuOpened_ = false;
};

}  // namespace devbench
