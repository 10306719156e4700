#include "cli/cli_session.h"
#include "cli/exit_codes.h"
#include "core/translator.h"
#include "platform/interrupt.h"
#include "platform/terminal.h"
#include "update/run_update.h"
#include "update/update_check.h"
#include "util/ascii_case.h"

namespace devbench::cli {
namespace {

std::atomic<bool> installing{false};

// The first Ctrl+C stops the update between steps. A second one aborts a transfer at once, as
// nothing is installed while it fetches, and stops waiting for a program the update started.
// Once installing has begun the update runs to its end: half an installation would be worse
// than waiting.
void OnUpdateInterrupt() {
  if (InterruptFlag().exchange(true)) {
    AbortFlag().store(true);
  } else if (installing.load()) {
    platform::WriteErrorFromSignalHandler(
        "Installing: the update cannot be stopped now and runs to its end; press Ctrl+C again to "
        "stop waiting for a program it runs.\n");
  } else {
    platform::WriteErrorFromSignalHandler(
        "The update stops after this step; press Ctrl+C again to abort a download or stop "
        "waiting for the uninstaller at once.\n");
  }
}

// Runs the check as the update page does and reports what it found.
int Check(CliSession& session, const UpdateEnvironment& env, UpdateContext& context) {
  const std::string installed = session.store.Values().sdk_version;
  context.chosenSdkVersion = installed.empty() && !session.options.sdkVersion.empty()
                                 ? session.options.sdkVersion
                                 : ChooseSdkVersion(installed, 0);
  CheckForUpdate(env, context);
  switch (context.checkResult) {
    case ResultOk:
      session.printer.Result(ResultOk, Tr("已是最新版本。"));
      return kExitOk;
    case ResultNewVersion:
      session.printer.Info(Tr("最新版本：") + context.sdkVersion,
                           "{\"sdkVersion\":\"" + context.sdkVersion + "\"}");
      session.printer.Info(Tr("更新内容：") + context.changelog);
      // As on the update page: a build for another developer than the installed one is offered
      // on every check until it has been installed.
      if (!EqualsIgnoringCase(session.store.Values().developer_id, context.developerId)) {
        session.printer.Info(Tr("恭喜您已由Demo开发者转为正式开发者，请更新正式SDK以继续使用！"));
        session.store.Modify([](ConfigValues& v) { v.force_update = 1; });
        if (const int code = session.SaveConfig(); code != kExitOk) return code;
      }
      return kExitNewVersion;
    default:
      session.printer.Result(context.checkResult, context.checkFailText);
      return session.Failed(context.checkResult);
  }
}

}  // namespace

int RunCheck(CliSession& session) {
  const UpdateEnvironment env = session.Environment(session.printer, &InterruptFlag());
  UpdateContext context;
  const int code = Check(session, env, context);
  if (code == kExitNewVersion) session.printer.Result(ResultNewVersion, "");
  return code;
}

void WithUpdateInterrupts(UpdateEnvironment& env, const std::function<void()>& work) {
  env.installing = &installing;
  platform::SetInterruptHandler(OnUpdateInterrupt);
  work();
  HandleInterrupts();
}

int RunUpdate(CliSession& session) {
  UpdateEnvironment env = session.Environment(session.printer, &InterruptFlag());
  UpdateContext context;
  if (const int code = Check(session, env, context); code != kExitNewVersion) return code;
  // Ctrl+C during the check stops the update before it begins.
  if (InterruptFlag().load()) {
    session.printer.Result(ResultFailed, Tr("更新已取消"));
    return kExitCancelled;
  }
  WithUpdateInterrupts(env, [&] { RunUpdate(env, context); });
  if (context.updateResult != ResultOk) {
    session.printer.Result(context.updateResult, context.updateFailText);
    return session.Failed(context.updateResult);
  }
  session.printer.Result(ResultOk, Tr("已成功更新啦！"));
  return kExitOk;
}

}  // namespace devbench::cli
