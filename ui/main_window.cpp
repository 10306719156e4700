/*
 * Runs the main window. The constructor builds the layout and connects every named click to
 * OnClick, the left list to the pages of tab_right, the main menu and a fade-out animation. It
 * hands the update area to an UpdatePages object, which calls back after an update. Values are
 * read from the config store, which TakeInSavedChanges reloads each time the window becomes
 * active. The import, update, verify and rollback commands check administrator rights first;
 * otherwise they tell the user and call restartElevated. Closing only fades the window out and
 * hides it.
 */
#include "ui/main_window.h"

#include <QCloseEvent>
#include <QCursor>
#include <QMenu>
#include <QPropertyAnimation>
#include <QSignalBlocker>
#include <QTimer>
#include <array>

#include "config/config_store.h"
#include "platform/privileges.h"
#include "ui/busy_animation.h"
#include "ui/config_save_message.h"
#include "ui/main_window_actions.h"
#include "ui/message_box.h"
#include "ui/placement.h"
#include "ui/popup_menu.h"
#include "ui/qt_text.h"
#include "ui/rich_text.h"
#include "ui/tool_icons.h"
#include "ui/tool_launcher.h"
#include "ui/tool_table.h"
#include "ui/translate_layout.h"
#include "ui/update_pages.h"
#include "ui/window_frame.h"
#include "ui_XML_MAINWND.h"

namespace devbench {

namespace {

constexpr char kProductSite[] = "https://www.kavrin.tarnvale.com/";
constexpr char kUserToolDownload[] = "https://www.kavrin.tarnvale.com/tools.html";
constexpr char kDeveloperCentre[] = "https://developer.kavrin.tarnvale.com/";

// These are the values in the main menu actions' data, which OnMenuCommand and RefreshMenuItems
// compare. The guide values are RunGuideDialog's end codes, and kUpdatePage is the index of the
// update area in tab_right.
constexpr int kMenuOfflineDownload = 1;
constexpr int kMenuOfflineImport = 2;
constexpr int kMenuVerify = 3;
constexpr int kMenuRollback = 4;
constexpr int kGuideLogin = 1;
constexpr int kGuideImport = 2;
constexpr int kUpdatePage = 6;
constexpr int kFadeOutMs = 200;

// Shown in place of an empty developer name or identifier.
constexpr char kNobody[] = "------";

// The icon of each list item, in list order.
constexpr std::array<int, 6> kListIconStates = {1, 2, 3, 4, 5, 0};

// Maps the global pointer position into the widget and tests it against its rect. It places the
// menu and repairs the button's hover state.
bool UnderPointer(const QWidget* widget) {
  return widget->rect().contains(widget->mapFromGlobal(QCursor::pos()));
}

}  // namespace

CDlgMain::CDlgMain(MainWindowServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), ui_(std::make_unique<Ui::XML_MAINWND>()) {
  // setupUi must run first: every later step reaches the controls through ui_.
  ui_->setupUi(this);
  TranslateLayout(this);
  LoadLayoutRichTexts(this);
  ApplyWindowFrame(this, ui_->frame_body, ui_->caption_title);

  ui_->img_logo->setPixmap(ProgramIcon().pixmap(24, 24));
  ui_->btn_mainmenu->setIcon(CaptionIcon(CaptionGlyph::kMenu));
  ui_->btn_settings->setIcon(CaptionIcon(CaptionGlyph::kSettings));
  ui_->btn_min->setIcon(CaptionIcon(CaptionGlyph::kMinimise));
  ui_->btn_close->setIcon(CaptionIcon(CaptionGlyph::kClose));
  // The caption buttons show only a glyph: screen readers and tool tips need their words.
  for (const auto& [button, name] : {std::pair{ui_->btn_mainmenu, "主菜单"},
                                     std::pair{ui_->btn_settings, "设 置"},
                                     std::pair{ui_->btn_min, "最小化"},
                                     std::pair{ui_->btn_close, "关闭"}}) {
    button->setAccessibleName(ToQ(Tr(name)));
    button->setToolTip(button->accessibleName());
  }
  PlayWhileVisible(ui_->img_checking, QStringLiteral(":/animations/busy.gif"));
  // Row i gets ToolIcon(kListIconStates[i]), and the table holds six entries.
  for (int i = 0; i < ui_->listbox_left->count(); ++i) {
    ui_->listbox_left->item(i)->setIcon(ToolIcon(kListIconStates[static_cast<std::size_t>(i)]));
  }

  UpdateAreaServices updateServices;
  updateServices.store = services_.store;
  updateServices.account = services_.account;
  updateServices.frame = services_.frame;
  updateServices.releaseSingleInstance = services_.releaseSingleInstance;
  // Called by UpdatePages after an update, so the identity and tool versions shown match what the
  // update stored.
  updateServices.updated = [this] {
    RefreshIdentity();
    RefreshToolVersions();
  };
  // Built once ui_ is fully set up, because it takes the whole layout. OnClick, the menu commands
  // and TakeInSavedChanges all forward to it.
  updatePages_ = std::make_unique<UpdatePages>(this, *ui_, std::move(updateServices));

  ConnectClicks(this, [this](const std::string& name) { OnClick(name); });
  connect(ui_->listbox_left, &QListWidget::currentRowChanged, this, [this](int row) {
    // A row of -1, meaning no selection, leaves the current page as it is.
    if (row >= 0) ui_->tab_right->setCurrentIndex(row);
  });
  {
    // Selecting by code is not a user's choice: tab_right already shows page 0.
    const QSignalBlocker quiet(ui_->listbox_left);
    ui_->listbox_left->setCurrentRow(0);
  }
  // When LoadPopupMenu returns null, the menu's connections are skipped and ShowMainMenu does
  // nothing.
  mainMenu_ =
      LoadPopupMenu(QStringLiteral("MAIN_MENU"), this, [this](int id) { OnMenuCommand(id); });
  if (mainMenu_ != nullptr) {
    mainMenu_->setAccessibleName(ui_->btn_mainmenu->accessibleName());
    mainMenu_->setToolTipsVisible(true);  // a disabled item says why
    connect(mainMenu_, &QMenu::aboutToShow, this, &CDlgMain::RefreshMenuItems);
    // The popup took the mouse, so the button never saw it leave: its hover look would stay.
    connect(mainMenu_, &QMenu::aboutToHide, this, [button = ui_->btn_mainmenu] {
      button->setAttribute(Qt::WA_UnderMouse, UnderPointer(button));
      button->update();
    });
  }

  // Animates this window's windowOpacity. When it finishes, the window is hidden and its opacity
  // reset to 1.0, so it is opaque again when shown.
  fade_ = new QPropertyAnimation(this, "windowOpacity", this);
  fade_->setDuration(kFadeOutMs);
  connect(fade_, &QPropertyAnimation::finished, this, [this] {
    hide();
    setWindowOpacity(1.0);
  });

  // Fills the pages from the stored values once the controls and UpdatePages exist.
  RefreshIdentity();
  RefreshToolVersions();
  RefreshToolButtons();
  ApplyDescriptionLanguage();
}

CDlgMain::~CDlgMain() = default;

// Maps a control's name to the handler DispatchClick calls. The table is built once, as a static.
std::span<const ClickRoute<CDlgMain>> CDlgMain::ClickRoutes() {
  static constexpr std::array<ClickRoute<CDlgMain>, 9> kRoutes = {{
      {"btn_mainmenu", &CDlgMain::ShowMainMenu},
      {"btn_settings", &CDlgMain::OpenSettings},
      {"btn_min", &CDlgMain::Minimise},
      {"btn_close", &CDlgMain::HideMainWindow},
      {"btn_deveoper_login", &CDlgMain::OpenLogin},
      {"btn_left_check_update", &CDlgMain::OpenUpdateArea},
      {"link_website", &CDlgMain::OpenWebsite},
      {"link_developer_center", &CDlgMain::OpenDeveloperCentre},
      {"link_kavrin_vq_download", &CDlgMain::OpenUserToolDownload},
  }};
  return kRoutes;
}

void CDlgMain::OnClick(const std::string& name) {
  // A name is tried against this table, then the update area's own controls, then the tool
  // buttons. A name matching none of them is ignored.
  if (DispatchClick(this, name, ClickRoutes()) || updatePages_->OnClick(name)) return;
  for (const ToolButton& button : ToolButtons()) {
    if (button.name == name) return StartTool(button);
  }
}

void CDlgMain::ShowMainWindow() {
  // Stops a fade-out still running, whose finished handler would otherwise hide the window just
  // shown.
  fade_->stop();
  setWindowOpacity(1.0);
  // Only the first show centres the window and offers the guide; later shows keep the position the
  // user left it in.
  const bool first = !shownBefore_;
  if (first) {
    CentreWindow(this);
    shownBefore_ = true;
  }
  show();
  // Clears only the minimised flag, so a maximised or full-screen state is kept.
  setWindowState(windowState() & ~Qt::WindowMinimized);
  raise();
  activateWindow();
  // The guide is a modal dialog: let the caller return first.
  if (first) QTimer::singleShot(0, this, &CDlgMain::OfferGuide);
}

void CDlgMain::HideMainWindow() {
  // Does nothing when the window is already hidden or fading; restarting would reset the fade's
  // start value.
  if (!isVisible() || fade_->state() == QAbstractAnimation::Running) return;
  // The fade runs from the current opacity, e.g. 1.0, down to 0.0 over kFadeOutMs (200 ms).
  fade_->setStartValue(windowOpacity());
  fade_->setEndValue(0.0);
  fade_->start();
}

void CDlgMain::closeEvent(QCloseEvent* event) {
  // The close is refused, so the window is never destroyed here; it is only hidden.
  event->ignore();
  HideMainWindow();
}

void CDlgMain::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Each time the window becomes the active one, it re-reads the store so that changes saved by
  // other processes appear.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) TakeInSavedChanges();
}

void CDlgMain::TakeInSavedChanges() {
  // With no store there is nothing to reload; Values() returns defaults then.
  if (services_.store == nullptr) return;
  services_.store->Reload();
  RefreshIdentity();
  RefreshToolVersions();
  // A check or an update under way shows its own pages; it reloads when it starts.
  if (!updatePages_->Busy()) updatePages_->RefreshSdkVersionHeader();
  // The skipped build is refreshed even while the update area is busy.
  updatePages_->RefreshSkippedBuild();
}

void CDlgMain::RefreshIdentity() {
  const ConfigValues values = Values();
  ui_->txt_developer_name->setText(
      ToQ(values.deveoper_name.empty() ? kNobody : values.deveoper_name));
  // An empty identifier shows kNobody and leaves the login button alone. A set identifier also
  // relabels that button with the translated switch-account text.
  if (values.developer_id.empty()) {
    // The link keeps what it says: "登录" from the layout, or what an earlier sign-in set.
    ui_->txt_developer_id->setText(ToQ(kNobody));
  } else {
    ui_->txt_developer_id->setText(ToQ(values.developer_id));
    ui_->btn_deveoper_login->setText(ToQ(Tr("切换账号")));
  }
}

void CDlgMain::OnMenuCommand(int id) {
  // Ids other than 1 to 4 run nothing.
  if (id == kMenuOfflineDownload) OpenOfflineDownload();
  if (id == kMenuOfflineImport) OpenOfflineImport();
  if (id == kMenuVerify) OpenVerify();
  if (id == kMenuRollback) GoBackToPreviousBuild();
}

void CDlgMain::RefreshMenuItems() {
  // Verify is enabled only while no update worker runs. Rollback also needs a kept build on disk,
  // and its tooltip explains when there is none.
  const bool idle = !updatePages_->Running();
  for (QAction* action : mainMenu_->actions()) {
    // A running worker owns the update area until it reports.
    const int id = action->data().toInt();
    if (id == kMenuVerify) action->setEnabled(idle);
    if (id == kMenuRollback) {
      const bool kept = updatePages_->KeptBuildOnDisk().has_value();
      action->setEnabled(idle && kept);
      action->setToolTip(kept ? QString()
                              : ToQ(Tr("没有保留的上一版本：更新后才会保留被替换的版本")));
    }
  }
}

void CDlgMain::OpenLogin() {
  if (services_.actions == nullptr) return;
  const std::optional<DeveloperIdentity> identity = services_.actions->RunLoginDialog(this);
  // A cancelled dialog or a missing store leaves the identity as it was. Otherwise the identity is
  // stored, shown and saved, and SaveConfigOrTell reports a failed save.
  if (!identity || services_.store == nullptr) return;
  services_.store->SetDeveloperIdentity(*identity);
  RefreshIdentity();
  SaveConfigOrTell(this, *services_.store);
}

void CDlgMain::OpenOfflineDownload() {
  // Only a token's presence counts here; an expired one is renewed by the download itself.
  if (Values().access_token.empty()) {
    // Without a token the user is told to sign in first, and no dialog opens.
    ShowMessage(this, Tr("请先登录账户，再下载离线包，谢谢！"), Tr("提示"), MessageButtons::kOk);
    return;
  }
  if (services_.actions != nullptr) services_.actions->RunOfflineDownloadDialog(this);
}

void CDlgMain::OpenOfflineImport() {
  if (!IsAdmin()) return RefusedWithoutAdmin("离线导入需要管理员权限，请以管理员权限重启该程序 ！");
  if (services_.actions != nullptr) services_.actions->RunOfflineImportDialog(this);
}

void CDlgMain::OpenUpdateArea() {
  if (!IsAdmin()) return RefusedWithoutAdmin("检测更新需要管理员权限，请以管理员权限重启该程序 ！");
  // Signals are blocked so that clearing the selection does not switch tab_right; the update page
  // is then selected directly.
  const QSignalBlocker quiet(ui_->listbox_left);
  ui_->listbox_left->setCurrentRow(-1);
  ui_->tab_right->setCurrentIndex(kUpdatePage);
}

void CDlgMain::OpenVerify() {
  // A repair may follow, which writes the installation as an update does.
  if (!IsAdmin()) return RefusedWithoutAdmin("检测更新需要管理员权限，请以管理员权限重启该程序 ！");
  OpenUpdateArea();
  updatePages_->StartVerify();
}

void CDlgMain::GoBackToPreviousBuild() {
  if (!IsAdmin()) return RefusedWithoutAdmin("检测更新需要管理员权限，请以管理员权限重启该程序 ！");
  OpenUpdateArea();
  updatePages_->StartRollback();
}

bool CDlgMain::UpdateAreaBusy() const { return updatePages_->Busy(); }

void CDlgMain::RefusedWithoutAdmin(const char* message) {
  // The user is told, not asked: the restart follows however the box is closed.
  ShowMessage(this, Tr(message), std::string(), MessageButtons::kOk);
  // Called with empty parameters after the box closes. If it returns, the window keeps running
  // without having run the command.
  if (services_.restartElevated) services_.restartElevated(std::string());
}

void CDlgMain::ShowMainMenu() {
  if (mainMenu_ == nullptr) return;
  // Where a click on the button opens it; opened from the keyboard, with the pointer anywhere,
  // below the button.
  const QWidget* button = ui_->btn_mainmenu;
  mainMenu_->popup(UnderPointer(button) ? QCursor::pos()
                                        : button->mapToGlobal(QPoint(0, button->height())));
}

void CDlgMain::OpenSettings() {
  if (services_.actions != nullptr) services_.actions->RunSettingsDialog(this);
}

void CDlgMain::Minimise() { showMinimized(); }

void CDlgMain::OpenWebsite() { Launcher().Open(kProductSite); }

void CDlgMain::OpenDeveloperCentre() { Launcher().Open(kDeveloperCentre); }

void CDlgMain::OpenUserToolDownload() { Launcher().Open(kUserToolDownload); }

void CDlgMain::OfferGuide() {
  // The guide is offered only when actions exist and no developer identifier is stored.
  if (services_.actions == nullptr || !Values().developer_id.empty()) return;
  const int choice = services_.actions->RunGuideDialog(this);
  // Choice 0, or any other value, does nothing.
  if (choice == kGuideLogin) OpenLogin();
  if (choice == kGuideImport) OpenOfflineImport();
}

ConfigValues CDlgMain::Values() const {
  // With no store, every field has its default value.
  return services_.store != nullptr ? services_.store->Values() : ConfigValues{};
}

bool CDlgMain::IsAdmin() const {
  // An injected check takes precedence; otherwise the platform check runs against the stored
  // install path.
  return services_.isRunningAsAdmin
             ? services_.isRunningAsAdmin()
             : platform::IsRunningAsAdmin(Values().install_path,
                                          platform::AdminGate::kInstallation);
}

ToolLauncher& CDlgMain::Launcher() const {
  // With no injected launcher, the desktop launcher is used.
  return services_.launcher != nullptr ? *services_.launcher : DesktopToolLauncher();
}

}  // namespace devbench
