#include "update/background_check.h"

#include <cstdio>
#include <optional>

#include "account/cloud_account.h"
#include "core/log.h"
#include "update/kept_build.h"
#include "update/manifest.h"
#include "update/update_check.h"
#include "update/update_context.h"
#include "update/update_environment.h"
#include "update/update_lock.h"

namespace devbench {
namespace {

// Answers every question with "no": a check the user did not ask for opens no dialog.
class SilentPrompts : public Prompts {
 public:
  std::optional<std::string> AskInstallPath() override { return std::nullopt; }
  std::optional<DeveloperIdentity> AskLogin(const std::string&) override { return std::nullopt; }
};

// The check's result goes to nobody: the outcome carries what the tray needs.
class DiscardingSink : public MessageSink {
 public:
  void Send(const Message&) override {}
};

BackgroundCheckOutcome Skipped(std::string reason) {
  return {BackgroundCheckOutcome::Kind::Skipped, {}, std::move(reason)};
}

std::string ResultText(ResultCode result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(result));
  return text;
}

// Why no check may be made with these settings, or nullopt when one may.
std::optional<std::string> CheckObstacle(const ConfigValues& values) {
  if (values.access_token.empty() && values.refresh_token.empty()) return "未登录";
  // Without an installed build every check would offer the first installation.
  if (values.sdk_version.empty() || values.install_path.empty()) return "未安装SDK";
  std::error_code ec;
  if (!std::filesystem::exists(InstallFolderPath(values.install_path) / kManifestFileName, ec)) {
    return "未安装SDK";
  }
  return std::nullopt;
}

BackgroundCheckOutcome Check(CConfigStore& store, const Clock& clock,
                             const std::filesystem::path& downloadFolder) {
  // The tray program runs for days: an update, a sign-out or a setting made by another process
  // since then counts.
  store.Reload();
  const ConfigValues values = store.Values();
  if (std::optional<std::string> obstacle = CheckObstacle(values)) {
    return Skipped(std::move(*obstacle));
  }
  {
    // Looked at, not held: the check changes nothing an update or import relies on, and holding
    // the lock would refuse an update the user starts meanwhile.
    const UpdateLock lock(downloadFolder);
    if (lock.Busy()) return Skipped("另一个更新或导入正在进行");
  }
  SilentPrompts silent;
  // A renewal stores the renewed tokens like every renewal: the refresh token it used is spent,
  // and forgetting the new one would sign the developer out.
  const CloudAccount account(store, clock, nullptr, &silent);
  std::string token;
  if (account.GetValidAccessToken(token) != ResultOk) return Skipped("无法静默续期登录");

  DiscardingSink nobody;
  // No cookie file: the session cookie of the update page's own check stays as it was.
  const UpdateEnvironment env{store, account, nobody, nullptr, nullptr, {}, {}, {}};
  UpdateContext context;
  context.chosenSdkVersion = values.sdk_version;
  CheckForUpdate(env, context);
  switch (context.checkResult) {
    case ResultNewVersion:
      return {BackgroundCheckOutcome::Kind::Offered, context.sdkVersion, {}};
    case ResultOk:
      return {BackgroundCheckOutcome::Kind::Current, {}, {}};
    case ResultTokenInvalid:
      return Skipped("登录已失效");
    default:
      return {BackgroundCheckOutcome::Kind::Failed, {}, ResultText(context.checkResult)};
  }
}

}  // namespace

BackgroundCheckOutcome RunBackgroundCheck(CConfigStore& store, const Clock& clock,
                                          const std::filesystem::path& downloadFolder) {
  BackgroundCheckOutcome outcome = Check(store, clock, downloadFolder);
  WriteLog(BackgroundCheckLogLine(outcome));
  return outcome;
}

std::string BackgroundCheckLogLine(const BackgroundCheckOutcome& outcome) {
  const std::string head = "后台检查更新：";
  switch (outcome.kind) {
    case BackgroundCheckOutcome::Kind::Offered:
      return head + "有新版本 " + outcome.version;
    case BackgroundCheckOutcome::Kind::Current:
      return head + "已是最新";
    case BackgroundCheckOutcome::Kind::Skipped:
      return head + "跳过（" + outcome.reason + "）";
    case BackgroundCheckOutcome::Kind::Failed:
      return head + "失败（" + outcome.reason + "）";
  }
  return head;
}

}  // namespace devbench
