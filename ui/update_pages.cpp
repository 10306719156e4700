/*
 * Drives the main window's update area: checking for a new SDK build, updating, rolling back to a
 * kept build, verifying the installation and repairing it. Each job runs on worker_, whose
 * messages come back through OnMessage and are routed by job_ to the matching finish handler.
 * Worker lambdas hold pointers into context_, repair_, verifyRow_, updatePreview_ and cancel_, so
 * those must outlive the job; ReturnToFirstPage joins the worker before dropping them. StartUpdate
 * needs the context a check left with a new version, and StartRepair needs the task StartVerify
 * created.
 */
#include "ui/update_pages.h"

#include <QTimer>
#include <array>
#include <cstdio>
#include <utility>

#include "account/cloud_account.h"
#include "config/config_store.h"
#include "core/log.h"
#include "platform/single_instance.h"
#include "ui/config_save_message.h"
#include "ui/look.h"
#include "ui/message_box.h"
#include "ui/paced_list_model.h"
#include "ui/qt_text.h"
#include "ui/wrapping_row_delegate.h"
#include "ui_XML_MAINWND.h"
#include "update/kept_build.h"
#include "update/rollback.h"
#include "update/run_update.h"
#include "update/update_check.h"
#include "update/update_context.h"
#include "update/update_environment.h"
#include "update/update_preview.h"
#include "update/verify_report.h"
#include "util/ascii_case.h"

namespace devbench {

// log_ is parented to the list view, which therefore owns it; the worker's callback sends every
// message to OnMessage.
UpdatePages::UpdatePages(QWidget* window, Ui::XML_MAINWND& ui, UpdateAreaServices services)
    : window_(window),
      ui_(ui),
      services_(std::move(services)),
      log_(new CAdapterUpdateLog(ui.lv_log_fix)),
      worker_([this](const Message& message) { OnMessage(message); }) {
  // An empty hook is replaced by the platform function, so Environment never hands on an empty
  // one.
  if (!services_.releaseSingleInstance) {
    services_.releaseSingleInstance = platform::ReleaseSingleInstanceLock;
  }
  // A private account is made only when none was supplied and a store exists; Environment falls
  // back to it.
  if (services_.account == nullptr && services_.store != nullptr) {
    ownAccount_ = std::make_unique<CloudAccount>(*services_.store, LocalClock(), services_.frame);
  }
  // The view sees the log once a frame; each file's progress rows and step lines come faster.
  auto* shown = new PacedListModel(log_, ui.lv_log_fix);
  ui_.lv_log_fix->setModel(shown);
  ui_.lv_log_fix->setFont(OneStepSmaller(ui_.lv_log_fix->font()));
  ui_.lv_log_fix->setItemDelegate(new WrappingRowDelegate(ui_.lv_log_fix));
  // Connected to the paced model rather than log_, so the view scrolls once it has the new rows
  // itself.
  QObject::connect(shown, &QAbstractItemModel::rowsInserted, ui.lv_log_fix,
                   [view = ui.lv_log_fix] { view->scrollToBottom(); });
  ShowPage(kPageIntro);
  RefreshSdkVersionHeader();
  RefreshSkippedBuild();
}

UpdatePages::~UpdatePages() {
  // A running update stops at its next cancellation point instead of running on to the end.
  cancel_ = true;
}

std::span<const ClickRoute<UpdatePages>> UpdatePages::ClickRoutes() {
  // Three return buttons share ReturnToFirstPage, while the log page's end button goes through
  // EndButton, which cancels a running job instead.
  static constexpr std::array<ClickRoute<UpdatePages>, 8> kRoutes = {{
      {"btn_right_check_update", &UpdatePages::StartCheck},
      {"btn_update_now", &UpdatePages::StartUpdate},
      {"btn_repair", &UpdatePages::StartRepair},
      {"btn_return_update_first_page", &UpdatePages::ReturnToFirstPage},
      {"btn_return_update_first_page_failed", &UpdatePages::ReturnToFirstPage},
      {"btn_return_update_first_page_later", &UpdatePages::ReturnToFirstPage},
      {"btn_return_update_first_page_update_end", &UpdatePages::EndButton},
      {"link_undo_skip", &UpdatePages::UndoSkip},
  }};
  return kRoutes;
}

bool UpdatePages::OnClick(const std::string& name) {
  return DispatchClick(this, name, ClickRoutes());
}

void UpdatePages::RefreshSdkVersionHeader() {
  const std::string version =
      services_.store != nullptr ? services_.store->Values().sdk_version : std::string();
  // An empty sdk_version, or no store, means no SDK is installed: the version combo and its tip
  // show instead of the version text.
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

void UpdatePages::RefreshSkippedBuild() {
  const ConfigValues values =
      services_.store != nullptr ? services_.store->Values() : ConfigValues{};
  const std::string& skipped = values.skipped_version;
  // Shown only for a build skipped other than the installed one: skipped "3.1" with "3.1"
  // installed stays hidden.
  const bool shown = !skipped.empty() && skipped != values.sdk_version;
  ui_.txt_skipped_version->setVisible(shown);
  ui_.link_undo_skip->setVisible(shown);
  ui_.txt_skipped_version->setText(ToQ(FormatText(Tr("已跳过版本%s"), {skipped})));
}

void UpdatePages::UndoSkip() {
  if (services_.store == nullptr) return;
  std::string skipped;
  // std::exchange empties the stored value and hands the old one out, so the log can name the
  // build that was unskipped.
  const std::error_code error = services_.store->ModifyAndSave(
      [&skipped](ConfigValues& v) { skipped = std::exchange(v.skipped_version, {}); });
  if (TellIfSaveFailed(window_, *services_.store, error) && !skipped.empty()) {
    WriteLog("已撤销跳过版本" + skipped);
  }
  RefreshSkippedBuild();
}

void UpdatePages::StartCheck() {
  if (services_.store == nullptr) return;
  EnableLeftColumn(false);
  ui_.txt_sdk_version_tip->hide();
  context_ = std::make_unique<UpdateContext>();
  // Another program may have updated the SDK while this window stood open.
  services_.store->Reload();
  // The build to check for comes from the freshly reloaded installed version and the combo's
  // choice.
  context_->chosenSdkVersion =
      ChooseSdkVersion(services_.store->Values().sdk_version, ui_.cbx_sdkversion->currentIndex());
  ShowPage(kPageChecking);
  const UpdateEnvironment env = Environment();
  // Emptied before the worker writes into it through the pointer below; OnCheckFinished reads it
  // after CheckFinished arrives.
  updatePreview_.clear();
  StartWorker([env, context = context_.get(), summary = &updatePreview_] {
    CheckAndPreview(env, *context, *summary);
  });
}

void UpdatePages::BeginLog(bool rollback) {
  ShowPage(kPageLog);
  ui_.btn_repair->hide();
  // rollingBack_ stays as set here until the next BeginLog; JobName and the success line read it.
  rollingBack_ = rollback;
  // A rollback cannot be stopped: its end button waits for the end.
  ui_.btn_return_update_first_page_update_end->setText(ToQ(Tr(rollback ? "返回" : "取消")));
  ui_.btn_return_update_first_page_update_end->setEnabled(!rollback);
  finished_ = false;
  // Cleared so that a cancel asked for an earlier job does not stop this one.
  cancel_ = false;
  // The program log tells what the window did, as it tells what an update check did.
  WriteLog("主窗口开始" + JobName());
}

void UpdatePages::LogResult(const Message& message) const {
  // Hexadecimal, as the result codes are listed.
  std::array<char, 16> code{};
  // At least four hex digits, more when needed: result 18 prints "0x0012"; 16 bytes hold "0x",
  // eight digits and the terminator.
  std::snprintf(code.data(), code.size(), "0x%04X", static_cast<unsigned>(message.result));
  WriteLog(JobName() + "结束，结果" + code.data() +
           (message.text.empty() ? std::string() : "：" + message.text));
}

std::string UpdatePages::JobName() const {
  switch (job_) {
    case Job::kVerify:
      return "校验安装";
    case Job::kRepair:
      return "修复安装";
    case Job::kUpdate:
      break;
  }
  // Updates and rollbacks both run as Job::kUpdate; only rollingBack_ tells them apart in the log.
  return rollingBack_ ? "回到上一版本" : "更新";
}

void UpdatePages::StartRollback() {
  // Refused while a job runs or without a store, before anything on screen changes.
  if (running_ || services_.store == nullptr) return;
  const std::optional<KeptBuild> kept = KeptBuildOnDisk();
  if (!kept) {
    ShowMessage(window_, Tr("没有保留的上一版本"), Tr("提示"), MessageButtons::kOk);
    return;
  }
  const std::string& back = kept->record.sdkVersion;
  constexpr char kQuestion[] =
      "回到上一版本%s？安装目录中的文件将换回版本%s的文件；"
      "当前版本%s会被保留，之后可以再回到它。";
  // The template's three %s take the kept build twice and then the installed build.
  const std::string question =
      FormatText(Tr(kQuestion), {back, back, services_.store->Values().sdk_version});
  if (ShowMessage(window_, question, Tr("回到上一版本"), MessageButtons::kOkCancel) != kMessageOk) {
    return;
  }
  EnableLeftColumn(false);
  context_ = std::make_unique<UpdateContext>();
  // A rollback finishes like an update: OnMessage sends its UpdateFinished to OnUpdateFinished.
  job_ = Job::kUpdate;
  BeginLog(true);
  log_->Reset();
  context_->updateResult = ResultFailed;
  const UpdateEnvironment env = Environment();
  StartWorker([env, context = context_.get()] { RunRollback(env, *context); });
}

std::optional<KeptBuild> UpdatePages::KeptBuildOnDisk() const {
  if (services_.store == nullptr) return std::nullopt;
  return FindConfiguredKeptBuild(*services_.store);
}

void UpdatePages::StartUpdate() {
  // Reuses the context of the check that found the new build; the left column stays disabled from
  // StartCheck.
  if (context_ == nullptr || context_->checkResult != ResultNewVersion) return;
  job_ = Job::kUpdate;
  BeginLog();
  log_->Reset();
  context_->updateResult = ResultFailed;
  const UpdateEnvironment env = Environment();
  StartWorker([env, context = context_.get()] { RunUpdate(env, *context); });
}

void UpdatePages::StartVerify() {
  // A result on screen (an earlier verification, an offered update) gives way to the new run.
  if (services_.store == nullptr || running_) return;
  EnableLeftColumn(false);
  context_ = std::make_unique<UpdateContext>();
  // repair_ is created here and kept for StartRepair, which does nothing without it.
  repair_ = std::make_unique<RepairTask>();
  verifyRow_ = FileProgress();
  job_ = Job::kVerify;
  BeginLog();
  log_->Reset();
  const UpdateEnvironment env = Environment();
  StartWorker([env, task = repair_.get(), row = &verifyRow_] {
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
  StartWorker([env, task = repair_.get(), row = &verifyRow_] {
    // The findings stand in the log already, from the verification that offered the repair.
    RunRepair(env, *task, {LogListener(env.window, *row).progress, {}});
  });
}

void UpdatePages::StartWorker(std::function<void()> job) {
  // Set before the job starts so StartVerify and StartRollback refuse a second job meanwhile; only
  // the finishing messages in OnMessage clear it.
  running_ = true;
  worker_.Start(std::move(job));
}

void UpdatePages::ReturnToFirstPage() {
  // The worker has sent its last message by now; let it end before its context goes.
  worker_.Join();
  ShowPage(kPageIntro);
  context_.reset();
  repair_.reset();
  // Back to kUpdate so the next check's CheckFinished is handled.
  job_ = Job::kUpdate;
  EnableLeftColumn(true);
  RefreshSkippedBuild();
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
    // A repair's CheckFinished leaves running_ set; its later UpdateFinished clears it.
    case MessageId::CheckFinished:
      // A repair checks too, but shows only its log.
      if (job_ != Job::kUpdate) return;
      running_ = false;
      return OnCheckFinished(message.result);
    case MessageId::UpdateFinished:
      running_ = false;
      // The result is written to the program log for every job before job_ picks the handler.
      LogResult(message);
      if (job_ == Job::kVerify) return OnVerifyFinished(message);
      if (job_ == Job::kRepair) return OnRepairFinished(message.result);
      return OnUpdateFinished(message.result);
    case MessageId::StepText:
      return AppendLogLine(message.text, LogKind::kStep);
    case MessageId::Progress:
      // A Progress message without a row pointer is ignored.
      if (message.progress != nullptr) log_->ShowProgress(*message.progress);
      return;
    default:
      return;
  }
}

void UpdatePages::OnCheckFinished(ResultCode result) {
  // Any result other than ResultOk and ResultNewVersion shows the failure page, with the context's
  // text or a general one when that is empty.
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
  ui_.txt_update_preview->setText(ToQ(updatePreview_));
  // Developer ids compare without regard to case; force_update is set through Modify here.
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
    // On success the updated hook runs first, then the header reads the store's new version.
    if (services_.updated) services_.updated();
    RefreshSdkVersionHeader();
    AppendLogLine(rollingBack_ ? FormatText(Tr("已回到版本%s"), {context_->sdkVersion})
                               : Tr("已成功更新啦！"),
                  LogKind::kSuccess);
  }
  ui_.btn_return_update_first_page_update_end->setText(ToQ(Tr("返回")));
  // Enabled here because a rollback's BeginLog disabled it.
  ui_.btn_return_update_first_page_update_end->setEnabled(true);
  finished_ = true;
  // Cleared so a cancel asked too late does not carry over; finished_ above turns EndButton into a
  // return.
  cancel_ = false;
}

void UpdatePages::OnVerifyFinished(const Message& message) {
  AppendLogLine(message.text, message.result == ResultOk ? LogKind::kSuccess : LogKind::kFailure);
  // The repair button shows only for ResultInstallationDamaged; StartRepair then works on the task
  // StartVerify created.
  ui_.btn_repair->setVisible(message.result == ResultInstallationDamaged);
  ui_.btn_return_update_first_page_update_end->setText(ToQ(Tr("返回")));
  finished_ = true;
}

void UpdatePages::OnRepairFinished(ResultCode result) {
  ui_.btn_return_update_first_page_update_end->setText(ToQ(Tr("返回")));
  finished_ = true;
  cancel_ = false;
  const UpdateContext& context = repair_->context;
  if (repair_->otherBuild) {
    // Not a failure: the repair waits for the user's word. Asked once the worker has delivered
    // this message and can end: the update it may start runs on the same worker.
    QTimer::singleShot(0, window_, [this] { AskToRepairByUpdating(); });
    return;
  }
  // Files left damaged do not undo what was repaired: both are told, each on its own line.
  if (result == ResultOk || result == ResultInstallationDamaged) {
    // Only a repair allowed to update runs the updated hook and refreshes the header.
    if (repair_->allowUpdate) {
      if (services_.updated) services_.updated();
      RefreshSdkVersionHeader();
    }
    if (result == ResultOk || repair_->repaired > 0) {
      AppendLogLine(RepairDoneText(*repair_), LogKind::kSuccess);
    }
    if (result == ResultOk) return;
  }
  AppendLogLine(context.updateFailText, LogKind::kFailure);
}

void UpdatePages::AskToRepairByUpdating() {
  if (repair_ == nullptr) return;  // the user left the page meanwhile
  const std::string question = FormatText(Tr("更新到%s以修复？"), {repair_->context.sdkVersion});
  if (ShowMessage(window_, question, Tr("修复"), MessageButtons::kOkCancel) == kMessageOk) {
    // A yes starts the same repair again with updating allowed, on the same worker.
    return RunRepairJob(true);
  }
  // A no logs the cancel and shows the repair button again.
  AppendLogLine(Tr("已取消修复"), LogKind::kStep);
  ui_.btn_repair->show();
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
  // The supplied account when there is one, else the one the constructor made.
  const CloudAccount& account = services_.account != nullptr ? *services_.account : *ownAccount_;
  // cancel_ goes in by pointer, so EndButton or the destructor setting it later reaches the
  // running job.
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
