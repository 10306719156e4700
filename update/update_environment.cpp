/*
 * Gives the update steps their default paths and the small shared endings they use: the token
 * lookup, cancellation, saving the configuration, and step lines.
 */
#include "update/update_environment.h"

#include "core/translator.h"
#include "platform/folders.h"

namespace devbench {

std::filesystem::path DefaultDownloadFolder() {
  // For a common application-data folder C, fetched files wait in C/temp/tarnvale.
  return platform::CommonAppDataFolder() / "temp" / "tarnvale";
}

std::filesystem::path DefaultUpdateCookieFile() {
  return platform::CommonAppDataFolder() / "tarnvale" / "sdk" / "cookie_code.dat";
}

ResultCode UpdateServiceToken(const UpdateEnvironment& env, std::string& token,
                              std::string& failText) {
  const ResultCode result = env.account.GetValidAccessToken(token);
  // failText is touched only on failure, so the caller's earlier text survives a successful call.
  if (result != ResultOk) {
    // A renewal abandoned at Ctrl+C is no failure of the sign-in.
    failText = env.TransferAborted() ? Tr("更新已取消") : Tr("获取用户信息失败");
  }
  return result;
}

ResultCode CancelledUpdate(UpdateContext& context) {
  context.updateFailText = Tr("更新已取消");
  return ResultFailed;
}

ResultCode SaveConfiguration(const UpdateEnvironment& env, UpdateContext& context) {
  const std::error_code error = env.store.Save();
  if (!error) return ResultOk;
  // Every save error maps to the single code ResultFileCreateFailed; the reason is kept only in
  // the text.
  context.updateFailText = env.store.SaveFailureText(error);
  return ResultFileCreateFailed;
}

void ReportStep(const UpdateEnvironment& env, UpdateContext& context, const std::string& source) {
  SendStepText(env, context, Tr(source));
}

void SendStepText(const UpdateEnvironment& env, UpdateContext& context, std::string text,
                  const ProgressCount& count) {
  // The line is kept in the context before it is sent, so the latest step line can still be read
  // there after the message is out.
  context.stepText = std::move(text);
  env.window.Send({MessageId::StepText, context.stepText, ResultOk, nullptr, count});
}

}  // namespace devbench
