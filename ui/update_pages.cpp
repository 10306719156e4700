#include "ui/update_pages.h"

#include <QTimer>
#include <array>

#include "account/cloud_account.h"
#include "config/config_store.h"
#include "platform/single_instance.h"
#include "ui/look.h"
#include "ui/message_box.h"
#include "ui/paced_list_model.h"
#include "ui/qt_text.h"
#include "ui_XML_MAINWND.h"
#include "update/kept_build.h"
#include "update/rollback.h"
#include "update/run_update.h"
#include "update/update_check.h"
#include "update/update_context.h"
#include "update/update_environment.h"
#include "update/verify_report.h"
#include "util/ascii_case.h"

namespace devbench {

UpdatePages::UpdatePages(QWidget* window, Ui::XML_MAINWND& ui, UpdateAreaServices services)
    : window_(window),
      ui_(ui),
      services_(std::move(services)),
      log_(new CAdapterUpdateLog(ui.lv_log_fix)),
      worker_([this](const Message& message) { OnMessage(message); }) {
  if (!services_.releaseSingleInstance) {
    services_.releaseSingleInstance = platform::ReleaseSingleInstanceLock;
  }
  if (services_.account == nullptr && services_.store != nullptr) {
    ownAccount_ = std::make_unique<CloudAccount>(*services_.store, LocalClock(), services_.frame);
  }
  // The view sees the log once a frame; each file's progress rows and step lines come faster.
  auto* shown = new PacedListModel(log_, ui.lv_log_fix);
  ui_.lv_log_fix->setModel(shown);
  ui_.lv_log_fix->setFont(OneStepSmaller(ui_.lv_log_fix->font()));
  QObject::connect(shown, &QAbstractItemModel::rowsInserted, ui.lv_log_fix,
                   [view = ui.lv_log_fix] { view->scrollToBottom(); });
  ShowPage(kPageIntro);
  RefreshSdkVersionHeader();
}

UpdatePages::~UpdatePages() {
  // A running update stops at its next cancellation point instead of running on to the end.
  cancel_ = true;
}

std::span<const ClickRoute<UpdatePages>> UpdatePages::ClickRoutes() {
  static constexpr std::array<ClickRoute<UpdatePages>, 7> kRoutes = {{
      {"btn_right_check_update", &UpdatePages::StartCheck},
      {"btn_update_now", &UpdatePages::StartUpdate},
      {"btn_repair", &UpdatePages::StartRepair},
      {"btn_return_update_first_page", &UpdatePages::ReturnToFirstPage},
      {"btn_return_update_first_page_failed", &UpdatePages::ReturnToFirstPage},
      {"btn_return_update_first_page_later", &UpdatePages::ReturnToFirstPage},
      {"btn_return_update_first_page_update_end", &UpdatePages::EndButton},
  }};
  return kRoutes;
}

bool UpdatePages::OnClick(const std::string& name) {
  return DispatchClick(this, name, ClickRoutes());
}

void UpdatePages::RefreshSdkVersionHeader() {
  const std::string version =
      services_.store != nullptr ? services_.store->Values().sdk_version : std::string();
  const bool installed = !version.empty();
  ui_.cbx_sdkversion->setVisible(!installed);
  ui_.txt_sdk_version_tip->setVisible(!installed);
  ui_.txt_sdk_version->setVisible(installed);
  if (installed) {
    ui_.txt_sdk_version->setText(ToQ(version));
  } else {
    // Without an installed SDK the left button downloads rather than updates; it keeps saying
    // so after a first installation until the program starts again.
    ui_.btn_left_check_update->setText(ToQ(Tr("下载SDK")));
  }
}

void UpdatePages::StartCheck() {
  if (services_.store == nullptr) return;
  EnableLeftColumn(false);
  ui_.txt_sdk_version_tip->hide();
  context_ = std::make_unique<UpdateContext>();
  // Another program may have updated the SDK while this window stood open.
  services_.store->Reload();
  context_->chosenSdkVersion =
      ChooseSdkVersion(services_.store->Values().sdk_version, ui_.cbx_sdkversion->currentIndex());
  ShowPage(kPageChecking);
  const UpdateEnvironment env = Environment();
  worker_.Start([env, context = context_.get()] { CheckForUpdate(env, *context); });
}

void UpdatePages::BeginLog(bool rollback) {
  ShowPage(kPageLog);
  ui_.btn_repair->hide();
  rollingBack_ = rollback;
  // A rollback cannot be stopped: its end button waits for the end.
  ui_.btn_return_update_first_page_update_end->setText(ToQ(Tr(rollback ? "返回" : "取消")));
  ui_.btn_return_update_first_page_update_end->setEnabled(!rollback);
  finished_ = false;
  cancel_ = false;
}

void UpdatePages::StartRollback() {
  // A check or an update on screen keeps its page; the user returns from it first.
  if (Busy() || services_.store == nullptr) return;
  const ConfigValues values = services_.store->Values();
  const std::optional<KeptBuild> kept = values.install_path.empty()
                                            ? std::nullopt
                                            : FindKeptBuild(InstallFolderPath(values.install_path));
  if (!kept) {
    ShowMessage(window_, Tr("没有保留的上一版本"), Tr("提示"), MessageButtons::kOk);
    return;
  }
  if (ShowMessage(window_, FormatText(Tr("回到上一版本%s？"), {kept->record.sdkVersion}),
                  Tr("提示"), MessageButtons::kOkCancel) != 1) {
    return;
  }
  EnableLeftColumn(false);
  context_ = std::make_unique<UpdateContext>();
  job_ = Job::kUpdate;
  BeginLog(true);
  log_->Reset();
  context_->updateResult = ResultFailed;
  const UpdateEnvironment env = Environment();
  worker_.Start([env, context = context_.get()] { RunRollback(env, *context); });
}

void UpdatePages::StartUpdate() {
  if (context_ == nullptr || context_->checkResult != ResultNewVersion) return;
  job_ = Job::kUpdate;
  BeginLog();
  log_->Reset();
  context_->updateResult = ResultFailed;
  const UpdateEnvironment env = Environment();
  worker_.Start([env, context = context_.get()] { RunUpdate(env, *context); });
}

void UpdatePages::StartVerify() {
  if (services_.store == nullptr || Busy()) return;
  EnableLeftColumn(false);
  context_ = std::make_unique<UpdateContext>();
  repair_ = std::make_unique<RepairTask>();
  verifyRow_ = FileProgress();
  job_ = Job::kVerify;
  BeginLog();
  log_->Reset();
  const UpdateEnvironment env = Environment();
  worker_.Start([env, task = repair_.get(), row = &verifyRow_] {
    RunVerification(env, task->verified, *row);
  });
}

void UpdatePages::StartRepair() { RunRepairJob(false); }

void UpdatePages::RunRepairJob(bool allowUpdate) {
  if (repair_ == nullptr) return;
  *repair_ = RepairTask();
  repair_->allowUpdate = allowUpdate;
  verifyRow_ = FileProgress();
  job_ = Job::kRepair;
  BeginLog();
  const UpdateEnvironment env = Environment();
  worker_.Start([env, task = repair_.get(), row = &verifyRow_] {
    RunRepair(env, *task, LogListener(env.window, *row));
  });
}

void UpdatePages::ReturnToFirstPage() {
  // The worker has sent its last message by now; let it end before its context goes.
  worker_.Join();
  ShowPage(kPageIntro);
  context_.reset();
  repair_.reset();
  job_ = Job::kUpdate;
  EnableLeftColumn(true);
}

void UpdatePages::EndButton() {
  if (finished_) {
    ReturnToFirstPage();
  } else {
    // Only asks: the update stops at its next cancellation point and reports then.
    cancel_ = true;
  }
}

void UpdatePages::OnMessage(const Message& message) {
  switch (message.id) {
    case MessageId::CheckFinished:
      // A repair checks too, but shows only its log.
      if (job_ == Job::kUpdate) OnCheckFinished(message.result);
      return;
    case MessageId::UpdateFinished:
      if (job_ == Job::kVerify) return OnVerifyFinished(message);
      if (job_ == Job::kRepair) return OnRepairFinished(message.result);
      return OnUpdateFinished(message.result);
    case MessageId::StepText:
      return AppendLogLine(message.text, LogKind::kStep);
    case MessageId::Progress:
      if (message.progress != nullptr) log_->ShowProgress(*message.progress);
      return;
    default:
      return;
  }
}

void UpdatePages::OnCheckFinished(ResultCode result) {
  if (result == ResultOk) return ShowPage(kPageCurrent);
  if (result != ResultNewVersion) {
    const std::string& text = context_->checkFailText;
    ui_.txt_check_fail_reasion->setText(
        ToQ(text.empty() ? Tr("对不起，检测失败，请稍后再试！") : text));
    return ShowPage(kPageCheckFailed);
  }
  ShowPage(kPageNewVersion);
  ui_.txt_new_sdk_version->setText(ToQ(context_->sdkVersion));
  ui_.edit_changelog->setPlainText(ToQ(context_->changelog));
  if (!EqualsIgnoringCase(services_.store->Values().developer_id, context_->developerId)) {
    // A trial developer who became a full one must install the full SDK: every check offers
    // the update until one completes.
    ShowMessage(window_, Tr("恭喜您已由Demo开发者转为正式开发者，请更新正式SDK以继续使用！"),
                std::string(), MessageButtons::kOk);
    services_.store->Modify([](ConfigValues& values) { values.force_update = 1; });
  }
}

void UpdatePages::OnUpdateFinished(ResultCode result) {
  if (result != ResultOk) {
    const std::string& text = context_->updateFailText;
    AppendLogLine(text.empty() ? Tr("更新失败,请稍后再试！") : text, LogKind::kFailure);
  } else {
    if (services_.updated) services_.updated();
    RefreshSdkVersionHeader();
    AppendLogLine(rollingBack_ ? FormatText(Tr("已回到版本%s"), {context_->sdkVersion})
                               : Tr("已成功更新啦！"),
                  LogKind::kSuccess);
  }
  ui_.btn_return_update_first_page_update_end->setText(ToQ(Tr("返回")));
  ui_.btn_return_update_first_page_update_end->setEnabled(true);
  finished_ = true;
  cancel_ = false;
}

void UpdatePages::OnVerifyFinished(const Message& message) {
  AppendLogLine(message.text, message.result == ResultOk ? LogKind::kSuccess : LogKind::kFailure);
  ui_.btn_repair->setVisible(message.result == ResultInstallationDamaged);
  ui_.btn_return_update_first_page_update_end->setText(ToQ(Tr("返回")));
  finished_ = true;
}

void UpdatePages::OnRepairFinished(ResultCode result) {
  ui_.btn_return_update_first_page_update_end->setText(ToQ(Tr("返回")));
  finished_ = true;
  cancel_ = false;
  const UpdateContext& context = repair_->context;
  if (result != ResultOk) {
    AppendLogLine(context.updateFailText, LogKind::kFailure);
    // Asked once the worker has delivered this message and can end: the update it may start
    // runs on the same worker.
    if (repair_->otherBuild) {
      QTimer::singleShot(0, window_, [this, text = context.updateFailText] {
        if (ShowMessage(window_, text, std::string(), MessageButtons::kOkCancel) == kMessageOk) {
          RunRepairJob(true);
        }
      });
    }
    return;
  }
  if (repair_->allowUpdate) {
    if (services_.updated) services_.updated();
    RefreshSdkVersionHeader();
  }
  AppendLogLine(repair_->verified.damage == 0
                    ? Tr("安装完好，无需修复")
                    : FormatText(Tr("修复完成，已重新获取%s个文件"),
                                 {std::to_string(context.damaged.size())}),
                LogKind::kSuccess);
}

void UpdatePages::AppendLogLine(const std::string& text, LogKind kind) {
  log_->AppendLine(ToQ(text), kind);
}

void UpdatePages::ShowPage(int page) { ui_.tab_update->setCurrentIndex(page); }

void UpdatePages::EnableLeftColumn(bool enabled) {
  ui_.listbox_left->setEnabled(enabled);
  ui_.btn_deveoper_login->setEnabled(enabled);
}

UpdateEnvironment UpdatePages::Environment() {
  const CloudAccount& account = services_.account != nullptr ? *services_.account : *ownAccount_;
  return UpdateEnvironment{*services_.store,
                           account,
                           worker_,
                           services_.frame,
                           &cancel_,
                           DefaultDownloadFolder(),
                           DefaultUpdateCookieFile(),
                           services_.releaseSingleInstance};
}

}  // namespace devbench
