/*
 * Signs a developer in from a modal dialog without blocking the GUI thread. OK checks the input,
 * disables the fields and starts a detached worker that calls SignIn and posts the result back
 * with a queued call. OnSignInDone delivers the result, then either ends the dialog or shows why
 * not. The dialog and its worker share a SignInTask whose abandoned flag, set under its lock on
 * cancel or destruction, stops a late result from being posted. A process-wide count of running
 * workers lets WaitForAbandonedSignIns block until every worker is done with the account.
 */
#include "ui/login_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "account/sign_in.h"
#include "ui/click_dispatch.h"
#include "ui/default_button.h"
#include "ui/message_box.h"
#include "ui/modal_dialog.h"
#include "ui/qt_text.h"
#include "ui/tool_icons.h"
#include "ui/tool_launcher.h"
#include "ui/translate_layout.h"
#include "ui/window_frame.h"
#include "ui_XML_USER_LOGIN.h"

namespace devbench {

namespace {

constexpr char kRegistrationPage[] = "https://developer.kavrin.tarnvale.com/reg.html";
constexpr char kPasswordPage[] = "/forgot.jsp";
constexpr char kTipProgressStyle[] = "color: #0000ff;";

// Sign-ins still running, so that WaitForAbandonedSignIns can tell when all have ended.
struct RunningSignIns {
  std::mutex lock;
  std::condition_variable ended;
  // Raised on the GUI thread before each worker starts, and lowered by the worker as its very last
  // step.
  int count = 0;
};

RunningSignIns& Running() {
  static RunningSignIns running;
  return running;
}

}  // namespace

// Shared by the dialog and its worker. Once abandoned, the worker's result goes nowhere; the
// lock makes "not abandoned, so post the result" one step against the dialog going away.
struct CDlgCloudUserLogin::SignInTask {
  std::mutex lock;
  bool abandoned = false;
};

CDlgCloudUserLogin::CDlgCloudUserLogin(QWidget* owner, const CloudAccount& account,
                                       const std::string& loginName)
    : QDialog(owner), account_(account), ui_(std::make_unique<Ui::XML_USER_LOGIN>()) {
  ui_->setupUi(this);
  TranslateLayout(this);
  ApplyWindowFrame(this, ui_->frame_body, ui_->caption_title);
  ClearDefaultButtons(this);
  ui_->btn_close->setIcon(CaptionIcon(CaptionGlyph::kClose));

  ConnectClicks(this, [this](const std::string& name) { OnClick(name); });
  connect(ui_->edit_user_name, &QLineEdit::returnPressed, ui_->btn_ok, &QPushButton::click);
  connect(ui_->edit_password, &QLineEdit::returnPressed, ui_->btn_ok, &QPushButton::click);

  if (!loginName.empty()) {
    nameLocked_ = true;
    ui_->edit_user_name->setText(ToQ(loginName));
    ui_->edit_user_name->setEnabled(false);
    ui_->edit_password->setFocus();
  }
}

CDlgCloudUserLogin::~CDlgCloudUserLogin() { Abandon(); }

void CDlgCloudUserLogin::OnClick(const std::string& name) {
  static constexpr std::array<ClickRoute<CDlgCloudUserLogin>, 5> kRoutes = {{
      {"btn_ok", &CDlgCloudUserLogin::OnOk},
      {"btn_cancel", &CDlgCloudUserLogin::reject},
      {"btn_close", &CDlgCloudUserLogin::reject},
      {"btn_register", &CDlgCloudUserLogin::OnRegister},
      {"btn_password_forget", &CDlgCloudUserLogin::OnPasswordForget},
  }};
  DispatchClick(this, name, std::span<const ClickRoute<CDlgCloudUserLogin>>(kRoutes));
}

void CDlgCloudUserLogin::OnOk() {
  ShowTip({});
  const std::string name = FromQ(ui_->edit_user_name->text());
  const std::string password = FromQ(ui_->edit_password->text());
  if (const std::optional<std::string> problem = CheckLoginInput(name, password)) {
    ShowTip(*problem);
    return;
  }
  ShowTip("正在登录...", true);
  SetEditing(false);

  // A fresh task for each attempt. task_ tells OnSignInDone that a result is awaited, and the
  // worker's copy keeps the task alive after the dialog drops its own.
  auto task = std::make_shared<SignInTask>();
  task_ = task;
  {
    // Counted before the thread exists, so a waiter can never miss a worker that has not started
    // running yet.
    const std::lock_guard guard(Running().lock);
    ++Running().count;
  }
  // The account is captured by reference and the worker may outlive the dialog, which is why the
  // running count exists.
  const CloudAccount& account = account_;
  std::thread([task, &account, name, password, dialog = this] {
    DeveloperIdentity identity;
    const ResultCode result = SignIn(account, name, password, identity);
    {
      // Checking abandoned and posting under one lock means Abandon either comes too late and the
      // post is already queued, or it stops the post. The result and identity are copied into the
      // posted call.
      const std::lock_guard guard(task->lock);
      if (!task->abandoned) {
        QMetaObject::invokeMethod(
            dialog, [dialog, result, identity] { dialog->OnSignInDone(result, identity); },
            Qt::QueuedConnection);
      }
    }
    // The count drops only after the task lock is released, and notify_all wakes every waiter.
    const std::lock_guard guard(Running().lock);
    --Running().count;
    Running().ended.notify_all();
  }).detach();
}

void CDlgCloudUserLogin::OnSignInDone(ResultCode result, const DeveloperIdentity& identity) {
  // A result posted just before Cancel still arrives while the closed dialog lives on.
  if (!task_) return;
  task_.reset();
  // The result reaches the account's store before any question is put to the developer.
  DeliverSignInResult(account_.Store(), result);
  identity_ = identity;
  ShowTip({});
  SetEditing(true);
  // force_update stays set when the developer refuses the change: delivering the result set it.
  if (result == ResultOk ||
      (result == ResultDeveloperChanged &&
       ShowMessage(this, Tr("检测到该账号开发者ID和之前的不一致，是否继续？"), Tr("提示"),
                   MessageButtons::kOkCancelWarning) == kMessageOk)) {
    // Reached on ResultOk, or on ResultDeveloperChanged when the developer answers OK. Any other
    // outcome clears the identity and shows the result's text.
    done(kLoginSignedIn);
    return;
  }
  // Clearing the identity keeps Identity from handing out one that failed or was refused.
  identity_ = {};
  ShowTip(SignInResultText(result));
}

void CDlgCloudUserLogin::reject() {
  // Abandoned before done, so a result still in flight is not posted, and one already posted finds
  // task_ empty.
  Abandon();
  identity_ = {};
  done(kLoginCancelled);
}

void CDlgCloudUserLogin::Abandon() {
  if (!task_) return;
  {
    const std::lock_guard guard(task_->lock);
    task_->abandoned = true;
  }
  task_.reset();
}

void CDlgCloudUserLogin::OnRegister() { DesktopToolLauncher().Open(kRegistrationPage); }

void CDlgCloudUserLogin::OnPasswordForget() {
  // The password page lives on the account service, wherever the configuration points it.
  const QUrl service(ToQ(account_.Store().Values().login_url));
  // The leading slash replaces the whole path, so a login_url with path /a/login resolves to the
  // same scheme and host with path /forgot.jsp.
  DesktopToolLauncher().Open(FromQ(service.resolved(QUrl(kPasswordPage)).toString()));
}

void CDlgCloudUserLogin::SetEditing(bool editing) {
  // While the name is locked, the name edit stays disabled whatever editing says.
  ui_->edit_user_name->setEnabled(editing && !nameLocked_);
  ui_->edit_password->setEnabled(editing);
  ui_->btn_ok->setEnabled(editing);
  ui_->btn_cancel->setEnabled(editing);
}

void CDlgCloudUserLogin::ShowTip(const std::string& source, bool progress) {
  ui_->txt_tip->setStyleSheet(progress ? kTipProgressStyle : "");
  ui_->txt_tip->setText(source.empty() ? QString() : ToQ(Tr(source)));
}

std::optional<DeveloperIdentity> RunLoginDialog(QWidget* owner, const CloudAccount& account,
                                                const std::string& loginName) {
  ModalDialog<CDlgCloudUserLogin> dialog(owner, account, loginName);
  // Any other end code gives nullopt. Identity is read only after a signed-in end, when
  // OnSignInDone has just set it.
  if (dialog.Exec() != kLoginSignedIn) return std::nullopt;
  return dialog->Identity();
}

void WaitForAbandonedSignIns() {
  std::unique_lock guard(Running().lock);
  // Returns at once when no worker is running. The predicate also skips wake-ups from workers that
  // were not the last.
  Running().ended.wait(guard, [] { return Running().count == 0; });
}

}  // namespace devbench
