#include "app/main_frame_work.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QThread>
#include <cstdio>
#include <cstdlib>

#include "account/http_request.h"
#include "app/background_update_check.h"
#include "app/dialog_actions.h"
#include "app/global_hot_key.h"
#include "app/instance_listener.h"
#include "config/config_store.h"
#include "core/hot_key_text.h"
#include "core/log.h"
#include "core/process_exit.h"
#include "core/translator.h"
#include "platform/elevation.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/single_instance.h"
#include "ui/config_save_message.h"
#include "ui/gui_prompts.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/popup_menu.h"
#include "ui/qt_text.h"
#include "ui/tool_icons.h"

namespace devbench {
namespace {

// The ids of the tray menu's items (menu resource TRAY_MENU).
constexpr int kMenuShowWindow = 1;
constexpr int kMenuExit = 2;
constexpr int kMenuSkipBuild = 3;
// The tray's tooltip is cut where the Windows tray cuts it.
constexpr qsizetype kMaxTipChars = 127;

std::unique_ptr<CMainFrameWork>& TheFrame() {
  static std::unique_ptr<CMainFrameWork> frame;
  return frame;
}

}  // namespace

CMainFrameWork& CMainFrameWork::Instance() {
  std::unique_ptr<CMainFrameWork>& frame = TheFrame();
  if (!frame) frame.reset(new CMainFrameWork());
  return *frame;
}

void CMainFrameWork::RunExitHandlers() {
  TheFrame().reset();
  CConfigStore::Instance().Save();
  CloseLog();
}

CMainFrameWork::CMainFrameWork() {
  // One libcurl initialisation for the whole process, before any worker can make a request.
  InitHttpOnce();
}

CMainFrameWork::~CMainFrameWork() {
  if (prompts_) CConfigStore::Instance().SetPrompts(nullptr);
  // The process is ending. An update of the main window, or a sign-in or download whose dialog
  // was closed, may still be running; it ends with the process. Destroying the window would wait
  // for the update to finish, and destroying the account would pull it from under a sign-in, so
  // both are hidden and left in place instead.
  if (mainWindow_) mainWindow_->hide();
  static_cast<void>(mainWindow_.release());
  // Its thread may still be checking and reports to it when done.
  static_cast<void>(backgroundCheck_.release());
  static_cast<void>(dialogs_.release());
  static_cast<void>(prompts_.release());
  static_cast<void>(account_.release());
}

void CMainFrameWork::Initialise() {
  CConfigStore& store = CConfigStore::Instance();
  account_ = std::make_unique<CloudAccount>(store, LocalClock(), this);
  // Workers ask for the installation folder and for a new sign-in through dialogs on this thread.
  prompts_ = std::make_unique<GuiPrompts>(*account_);
  store.SetPrompts(prompts_.get());
  SettingsHooks settings;
  settings.registerHotKey = [this] { return RegisterOpenToolHotKey(); };
  settings.restartElevated = [this](const std::string& params) { RestartElevated(params); };
  dialogs_ = std::make_unique<CDialogActions>(*account_, std::move(settings), this);
  listener_ = std::make_unique<InstanceListener>([this] { ShowMainWindow(); },
                                                 [this] { StartRuntimeUpdater(); });
  listener_->Listen();
  hotKey_ = std::make_unique<GlobalHotKey>([this] {
    // A text changed without registering again no longer counts.
    if (ParseHotKeyText(CConfigStore::Instance().Values().openToolHotKey) != 0) ShowMainWindow();
  });
  RegisterOpenToolHotKey();
  AddTrayIcon();
  BackgroundUpdateCheck::Hooks hooks;
  hooks.windowBusy = [this] { return mainWindow_ && mainWindow_->UpdateAreaBusy(); };
  hooks.openUpdatePage = [this] {
    ShowMainWindow();
    mainWindow_->OpenUpdateArea();
  };
  hooks.skipped = [this](const std::error_code& saved) {
    // The update page says which build is skipped, and offers to take it back.
    if (mainWindow_) mainWindow_->TakeInSavedChanges();
    QWidget* owner = mainWindow_ && mainWindow_->isVisible() ? mainWindow_.get() : nullptr;
    TellIfSaveFailed(owner, CConfigStore::Instance(), saved);
  };
  backgroundCheck_ = std::make_unique<BackgroundUpdateCheck>(store, *trayIcon_, std::move(hooks));
  backgroundCheck_->Start();
}

void CMainFrameWork::AddTrayIcon() {
  trayMenu_.reset(LoadPopupMenu(QStringLiteral("TRAY_MENU"), nullptr, [this](int id) {
    if (id == kMenuShowWindow) ShowMainWindow();
    if (id == kMenuSkipBuild && backgroundCheck_) backgroundCheck_->SkipAnnouncedBuild();
    if (id == kMenuExit) ExitApplication();
  }));
  trayIcon_ = std::make_unique<QSystemTrayIcon>(ProgramIcon());
  trayIcon_->setToolTip(ToQ(Tr("开发者工具盒")).left(kMaxTipChars));
  // Qt shows the context menu on a right click by itself.
  if (trayMenu_) {
    ShowSkipItem();
    trayIcon_->setContextMenu(trayMenu_.get());
    // devbench-cli may have signed in, out or updated since: what the window shows next is
    // what config.ini holds now.
    connect(trayMenu_.get(), &QMenu::aboutToShow, this, [this] {
      if (mainWindow_) {
        mainWindow_->TakeInSavedChanges();
      } else {
        CConfigStore::Instance().Reload();
      }
      ShowSkipItem();
    });
  }
  connect(trayIcon_.get(), &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) ShowMainWindow();
          });
  // Without a tray host the icon waits for one; Qt embeds it again when the host restarts.
  trayIcon_->show();
}

// The build the tray icon told about can be skipped from here too: a message at the tray icon,
// unlike a notification of the desktop's service, has no button for it.
void CMainFrameWork::ShowSkipItem() {
  const std::string build = backgroundCheck_ ? backgroundCheck_->SkippableBuild() : std::string();
  for (QAction* action : trayMenu_->actions()) {
    if (action->data().toInt() != kMenuSkipBuild) continue;
    action->setVisible(!build.empty());
    action->setText(ToQ(FormatText(Tr("跳过版本%s"), {build})));
  }
}

void CMainFrameWork::ShowMainWindow() {
  if (!mainWindow_) {
    MainWindowServices services;
    services.store = &CConfigStore::Instance();
    services.restartElevated = [this](const std::string& params) { RestartElevated(params); };
    services.exitApplication = [this] { ExitApplication(); };
    services.account = account_.get();
    services.frame = this;
    services.actions = dialogs_.get();
    mainWindow_ = std::make_unique<CDlgMain>(std::move(services));
  }
  mainWindow_->ShowMainWindow();
}

std::error_code CMainFrameWork::RegisterOpenToolHotKey() {
  CConfigStore& store = CConfigStore::Instance();
  const std::error_code saved = store.Save();
  if (!hotKey_) return saved;
  hotKey_->Release();
  const std::uint32_t hotKey = ParseHotKeyText(store.Values().openToolHotKey);
  // Another program holding the combination is not reported, as the system never said so either.
  if (hotKey != 0) hotKey_->Grab(hotKey);
  return saved;
}

void CMainFrameWork::StartRuntimeUpdater() {
  const std::filesystem::path updater =
      platform::ExecutablePath().parent_path() / "vqclient_updater.exe";
  if (platform::StartTool(updater, "") == platform::ToolStart::kNeedsWine) {
    WriteLog(FormatText(Tr("%s是Windows程序，未安装Wine，未运行"), {updater.string()}));
  }
}

void CMainFrameWork::RestartElevated(const std::string& params) {
  if (!platform::MayRestartElevated()) {
    ShowMessage(nullptr,
                FormatText(Tr("devbench位于当前用户可以修改的文件夹%s中（仅为当前用户安装），"
                              "不能从那里以管理员权限启动。请以管理员身份运行devbench的安装程序，"
                              "为所有用户安装，然后从那里启动devbench。"),
                           {platform::ExecutablePath().parent_path().string()}),
                Tr("提示"), MessageButtons::kOk);
    return;
  }
  // Stop listening before letting go of the lock: the new instance may take the lock and listen
  // on the same path before we end, and closing afterwards would remove its socket file.
  if (listener_) listener_->Close();
  platform::ReleaseSingleInstanceLock();
  platform::StartElevated(platform::ExecutablePath(), params);
  ExitApplication();
}

void CMainFrameWork::ExitApplication() {
  // From here on a worker's send to any window returns at once, so nothing below can end up
  // waiting for a worker that waits for us.
  BeginProcessExit();
  if (trayIcon_) trayIcon_->hide();
  // The windows are hidden, never destroyed: destroying the main window would wait for its update
  // thread, which may itself be waiting in a send to this thread, and would delete the dialogs
  // running over it under their own exec().
  for (QWidget* window : QApplication::topLevelWidgets()) window->hide();
  // After a hand-over to the updater the lock is gone already and the updated program may be
  // listening on the same path by now: closing would remove its socket file, so only the holder
  // of the lock closes.
  if (listener_ && platform::HoldsSingleInstanceLock()) listener_->Close();
  platform::ReleaseSingleInstanceLock();
  // This destroys the frame itself: nothing of it may be touched after this line.
  RunExitHandlers();
  // _Exit rather than exit: a worker still running (an update) would otherwise meet the static
  // objects being destroyed under it and abort. What the exit handlers must do is done above.
  std::fflush(nullptr);
  std::_Exit(0);
}

void CMainFrameWork::Send(const Message& message) {
  if (ProcessExitBegun()) return;
  // A blocking queued call from the GUI thread itself would wait for ever.
  if (QThread::currentThread() == thread()) {
    Handle(message);
    return;
  }
  QMetaObject::invokeMethod(
      this, [this, &message] { Handle(message); }, Qt::BlockingQueuedConnection);
}

void CMainFrameWork::Handle(const Message& message) {
  switch (message.id) {
    case MessageId::IdentityChanged:
      if (mainWindow_) mainWindow_->RefreshIdentity();
      break;
    case MessageId::FrameExit:
      ExitApplication();
    default:
      break;
  }
}

}  // namespace devbench
