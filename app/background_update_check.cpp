#include "app/background_update_check.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include "config/config_store.h"
#include "core/log.h"
#include "core/process_exit.h"
#include "core/translator.h"
#include "ui/desktop_notification.h"
#include "ui/qt_text.h"
#include "update/background_check.h"
#include "update/update_environment.h"

namespace devbench {
namespace {

// QTimer counts milliseconds in an int: about 24 days at most.
constexpr std::int32_t kMaxSeconds = INT_MAX / 1000;

// A value below one second is no interval: the built-in one stands instead.
std::chrono::milliseconds Interval(std::int32_t configured, std::int32_t builtIn) {
  const std::int32_t seconds = configured >= 1 ? std::min(configured, kMaxSeconds) : builtIn;
  return std::chrono::seconds(seconds);
}

}  // namespace

BackgroundUpdateCheck::BackgroundUpdateCheck(CConfigStore& store, QSystemTrayIcon& trayIcon,
                                             Hooks hooks)
    : store_(store),
      hooks_(std::move(hooks)),
      notification_(std::make_unique<DesktopNotification>(trayIcon, hooks_.openUpdatePage,
                                                          [this] { SkipAnnouncedBuild(); })) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &BackgroundUpdateCheck::Tick);
}

BackgroundUpdateCheck::~BackgroundUpdateCheck() = default;

void BackgroundUpdateCheck::Start() {
  timer_.start(Interval(store_.Values().first_check_seconds, ConfigValues{}.first_check_seconds));
}

void BackgroundUpdateCheck::Tick() {
  // Read each time, from the file, so that the settings take effect without a restart, whichever
  // program made them.
  store_.Reload();
  const ConfigValues values = store_.Values();
  timer_.start(Interval(values.check_interval_seconds, ConfigValues{}.check_interval_seconds));
  // The check before has not ended (a stalled service): this one is not needed.
  if (running_) return;
  if (values.background_check == 0) {
    WriteLog(BackgroundCheckLogLine({BackgroundCheckOutcome::Kind::Skipped, {}, "已关闭"}));
    return;
  }
  if (hooks_.windowBusy && hooks_.windowBusy()) {
    WriteLog(
        BackgroundCheckLogLine({BackgroundCheckOutcome::Kind::Skipped, {}, "窗口正在检测或更新"}));
    return;
  }
  running_ = true;
  std::thread([this, folder = DefaultDownloadFolder()] {
    const BackgroundCheckOutcome outcome = RunBackgroundCheck(store_, LocalClock(), folder);
    if (ProcessExitBegun()) return;
    QMetaObject::invokeMethod(
        this, [this, outcome] { Finished(outcome); }, Qt::QueuedConnection);
  }).detach();
}

void BackgroundUpdateCheck::Finished(const BackgroundCheckOutcome& outcome) {
  running_ = false;
  if (outcome.kind != BackgroundCheckOutcome::Kind::Offered || outcome.version == announced_ ||
      outcome.version == store_.Values().skipped_version) {
    return;
  }
  announced_ = outcome.version;
  notification_->Show(ToQ(Tr("开发者工具盒")),
                      ToQ(FormatText(Tr("发现新版本%s，点击查看"), {outcome.version})));
}

std::string BackgroundUpdateCheck::SkippableBuild() const {
  const ConfigValues values = store_.Values();
  if (announced_ == values.skipped_version || announced_ == values.sdk_version) return {};
  return announced_;
}

// The user asked not to hear about this build again; a later one is announced as usual.
void BackgroundUpdateCheck::SkipAnnouncedBuild() {
  if (announced_.empty()) return;
  const std::error_code error =
      store_.ModifyAndSave([this](ConfigValues& v) { v.skipped_version = announced_; });
  if (error) {
    WriteLog("后台检查更新：无法记住跳过的版本", error);
  } else {
    WriteLog("已跳过版本" + announced_);
  }
  if (hooks_.skipped) hooks_.skipped(error);
}

}  // namespace devbench
