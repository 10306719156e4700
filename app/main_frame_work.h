#pragma once

#include <QObject>
#include <memory>
#include <string>
#include <system_error>

#include "core/message_sink.h"

class QMenu;
class QSystemTrayIcon;

namespace devbench {

class BackgroundUpdateCheck;
class CDialogActions;
class CDlgMain;
class CloudAccount;
class GuiPrompts;
class GlobalHotKey;
class InstanceListener;

// What keeps the program reachable while no window is open: the tray icon and its menu, the
// system-wide hot key, the listener that later starts of the program talk to, and the check for
// a new build that runs now and then in the background. It owns the main window, created the
// first time it is shown, and it ends the process, plainly or by an elevated restart.
// Everything runs on the GUI thread except Send.
//
// Ownership and the end of the process:
// - The main window lives from its first showing until the process ends; it is hidden, never
//   destroyed. Each dialog belongs to the code that runs it (ModalDialog), which alone deletes
//   it, after its exec() has returned.
// - The background check's thread reports by a queued call and is never waited for; its object
//   is left in place like the main window.
// - Workers belong to their windows and report through synchronous sends. The exit path never
//   waits for a worker: it first marks the process as ending, after which every send returns at
//   once, then hides the windows, saves the configuration, closes the log and ends the process.
//   A worker still running ends with it.
// - A hand-over to the updater releases the single-instance lock before the updater starts, so
//   the updated program can become the first instance while this one ends.
//
// Later starts of the program ask it to show the main window; the SDK's programs ask it to start
// vqclient_updater beside the executable (InstanceListener).
class CMainFrameWork : public QObject, public MessageSink {
 public:
  // The one frame, created on first use; the application object must exist by then.
  static CMainFrameWork& Instance();
  // The process-exit clean-up, in its order: the frame is destroyed, the whole configuration is
  // saved, the log is closed.
  static void RunExitHandlers();

  ~CMainFrameWork() override;
  CMainFrameWork(const CMainFrameWork&) = delete;
  CMainFrameWork& operator=(const CMainFrameWork&) = delete;

  // Starts listening (the single-instance lock must be ours), registers the hot key, adds the
  // tray icon and arms the background check. Once, at start.
  void Initialise();

  // Shows, restores and activates the main window, creating it the first time.
  void ShowMainWindow();

  // Saves the configuration, then grabs the combination openToolHotKey names, giving up the one
  // held before. A text that does not parse, or a combination another program holds, leaves no
  // hot key. Does nothing but save before Initialise. Returns the save's result.
  std::error_code RegisterOpenToolHotKey();

  // Starts this program again with administrator rights ("runas", pkexec) and `params`, then
  // ends this process. The single-instance lock is released first so that the new process becomes
  // the first instance; if the elevation is refused, no instance is left running. Where the
  // program may not be started so (platform::MayRestartElevated: an installation for this user
  // alone), it says what to do instead and goes on running.
  void RestartElevated(const std::string& params);

  // Ends the process with exit code 0: the tray icon goes, the windows are hidden, the listener
  // closed and the single-instance lock released; then the exit handlers run. Worker threads
  // still busy (an update) end with the process without running anything more.
  [[noreturn]] void ExitApplication();

  CDlgMain* MainWindow() const { return mainWindow_.get(); }

  // From a worker: returns after the GUI thread handled the message. IdentityChanged refreshes
  // the main window's identity, FrameExit ends the process.
  void Send(const Message& message) override;

 private:
  CMainFrameWork();
  void Handle(const Message& message);
  void AddTrayIcon();
  // Shows the tray menu's entry that skips the announced build while there is one to skip.
  void ShowSkipItem();
  void StartRuntimeUpdater();

  std::unique_ptr<InstanceListener> listener_;
  // Sign-ins that workers ask for come to this frame as identity changes.
  std::unique_ptr<CloudAccount> account_;
  std::unique_ptr<GuiPrompts> prompts_;
  std::unique_ptr<CDialogActions> dialogs_;
  std::unique_ptr<GlobalHotKey> hotKey_;
  std::unique_ptr<QMenu> trayMenu_;
  std::unique_ptr<QSystemTrayIcon> trayIcon_;
  std::unique_ptr<CDlgMain> mainWindow_;
  std::unique_ptr<BackgroundUpdateCheck> backgroundCheck_;
};

}  // namespace devbench
