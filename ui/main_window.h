#pragma once
#include <QWidget>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "config/config_values.h"
#include "ui/click_dispatch.h"

class QMenu;
class QPropertyAnimation;
namespace Ui {
class XML_MAINWND;
}

namespace devbench {

class CConfigStore;
class CloudAccount;
class MainWindowActions;
class MessageSink;
class UpdatePages;
class ToolLauncher;
struct ToolButton;

struct MainWindowServices {
  CConfigStore* store = nullptr;
  // Ends the process, or says why it cannot restart elevated and returns.
  std::function<void(const std::string& params)> restartElevated;
  std::function<void()> exitApplication;
  // The dialogs the window opens (login, settings, offline download and import, first-run
  // guide); while null, none opens.
  MainWindowActions* actions = nullptr;
  // Starts the tools; null means the desktop's (DesktopToolLauncher).
  ToolLauncher* launcher = nullptr;
  // The administrator check; empty means platform::IsRunningAsAdmin.
  std::function<bool()> isRunningAsAdmin;
  // The account the update check and the update get their tokens from; null means one on
  // `store`.
  const CloudAccount* account = nullptr;
  // After an update replaced this program: `frame` is told to end it, once
  // `releaseSingleInstance` let the new one start (empty means
  // platform::ReleaseSingleInstanceLock).
  MessageSink* frame = nullptr;
  std::function<void()> releaseSingleInstance;
};

// The main window (layout XML_MAINWND): the signed-in developer, the six tool pages with their
// versions, descriptions and start buttons, the update area (page 6 of tab_right) and the main
// menu. Created once and never closed: closing hides it, and the owner deletes it at exit.
class CDlgMain : public QWidget {
  Q_OBJECT
 public:
  explicit CDlgMain(MainWindowServices services, QWidget* parent = nullptr);
  ~CDlgMain() override;
  // Shows, restores and activates the window; centres it the first time.
  void ShowMainWindow();
  // Re-reads the developer name and identifier from the store (after a sign-in elsewhere).
  void RefreshIdentity();
  // Takes in what other processes (devbench-cli) saved to config.ini and shows it: the signed-in
  // developer, the installed version, the skipped build and the tools' versions. Runs whenever
  // the window becomes the active one, so it never shows an identity another process has
  // replaced.
  void TakeInSavedChanges();

  // Fades the window out and hides it; its page and state stay.
  void HideMainWindow();
  // Re-reads the tool versions (after an update changed the tools).
  void RefreshToolVersions();
  // A main-menu command: 1 download an offline package, 2 import one, 3 verify the installation,
  // 4 back to the previous build.
  void OnMenuCommand(int id);
  void OpenLogin();
  void OpenOfflineDownload();
  void OpenOfflineImport();
  // Shows the update area verifying the installation, unless it is busy.
  void OpenVerify();
  // Shows the update area and runs the rollback there (administrator rights as for an update).
  void GoBackToPreviousBuild();
  // Shows the update area, as the left column's button does.
  void OpenUpdateArea();
  // True while the update area's own check or update runs or shows its result.
  bool UpdateAreaBusy() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  static std::span<const ClickRoute<CDlgMain>> ClickRoutes();

  void OnClick(const std::string& name);
  void ShowMainMenu();
  // Enables the main menu's items that can run now.
  void RefreshMenuItems();
  void OpenSettings();
  void Minimise();
  void OpenWebsite();
  void OpenDeveloperCentre();
  void OpenUserToolDownload();
  void OfferGuide();
  void RefusedWithoutAdmin(const char* message);

  void RefreshToolButtons();
  void ApplyDescriptionLanguage();
  void StartTool(const ToolButton& button);
  std::string ToolBaseFolder(const ToolButton& button) const;

  ConfigValues Values() const;
  bool IsAdmin() const;
  ToolLauncher& Launcher() const;

  MainWindowServices services_;
  std::unique_ptr<Ui::XML_MAINWND> ui_;
  std::unique_ptr<UpdatePages> updatePages_;  // after ui_: its worker ends before the widgets go
  QMenu* mainMenu_ = nullptr;
  QPropertyAnimation* fade_ = nullptr;
  bool shownBefore_ = false;
};

}  // namespace devbench
