#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

class QSystemTrayIcon;

namespace devbench {

class CConfigStore;
class DesktopNotification;
struct BackgroundCheckOutcome;

// While the tray program runs, it looks for a new SDK build on its own: first_check_seconds
// after start, then every interval_seconds ([BACKGROUND_CHECK] of config.ini), unless "enabled"
// is 0 there. A build offered is announced once by a desktop notification whose click opens the
// update page, and whose "skip" (or the tray menu's entry) keeps it quiet about that build;
// nothing is ever updated without the user. Each check runs on a thread of its own
// that nobody waits for: the exit path ends the process under it, and the object itself is
// never destroyed before that (the frame leaves it in place, as it does the windows).
class BackgroundUpdateCheck : public QObject {
 public:
  struct Hooks {
    // True while the update page's own check or update runs or shows its result.
    std::function<bool()> windowBusy;
    // Shows the main window on its update page.
    std::function<void()> openUpdatePage;
    // The user skipped the announced build; `saved` is what storing that gave.
    std::function<void(const std::error_code& saved)> skipped;
  };

  BackgroundUpdateCheck(CConfigStore& store, QSystemTrayIcon& trayIcon, Hooks hooks);
  ~BackgroundUpdateCheck() override;
  BackgroundUpdateCheck(const BackgroundUpdateCheck&) = delete;
  BackgroundUpdateCheck& operator=(const BackgroundUpdateCheck&) = delete;

  // Arms the first check. Once, after the tray icon was added.
  void Start();

  // The build announced last while it is neither skipped nor installed, else empty: what the
  // tray menu offers to skip.
  std::string SkippableBuild() const;
  // Remembers the build announced last as skipped (`skipped_version`) and logs it.
  void SkipAnnouncedBuild();

 private:
  void Tick();
  void Finished(const BackgroundCheckOutcome& outcome);

  CConfigStore& store_;
  Hooks hooks_;
  std::unique_ptr<DesktopNotification> notification_;
  QTimer timer_;
  bool running_ = false;
  std::string announced_;  // the build the user was told about last
};

}  // namespace devbench
