#include "account/json_text.h"
#include "cli/cli_session.h"
#include "cli/exit_codes.h"
#include "core/translator.h"
#include "platform/interrupt.h"
#include "platform/terminal.h"
#include "update/run_update.h"
#include "update/update_check.h"
#include "update/update_preview.h"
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

// Runs the check as the update page does and reports what it found. A preview stores nothing.
int Check(CliSession& session, const UpdateEnvironment& env, UpdateContext& context,
          bool store = true) {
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
      if (store && !EqualsIgnoringCase(session.store.Values().developer_id, context.developerId)) {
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

Json::Value PathList(const std::vector<const FileEntry*>& entries) {
  Json::Value list(Json::arrayValue);
  for (const FileEntry* entry : entries) list.append(EntryText(*entry));
  return list;
}

// What the update would do: a summary, then a line per file, marked "+" added, "~" replaced, "-"
// removed; with --json one object holding the lists.
void PrintPreview(CliPrinter& printer, const UpdatePreview& preview) {
  Json::Value fields;
  fields["fetch"] = PathList(preview.fetch);
  fields["cached"] = PathList(preview.cached);
  fields["cachedBytes"] = Json::UInt64(preview.cachedBytes);
  fields["replace"] = PathList(preview.replace);
  fields["add"] = PathList(preview.add);
  fields["remove"] = PathList(preview.remove);
  fields["run"] = PathList(preview.run);
  fields["uninstaller"] = preview.uninstaller;
  fields["setup"] = preview.setup;
  fields["handOver"] = preview.handOver != nullptr;
  printer.Info(PreviewSummaryText(preview), StyledJson(fields));
  if (printer.json()) return;
  for (const auto& [mark, entries] :
       {std::pair{"+ ", &preview.add}, std::pair{"~ ", &preview.replace},
        std::pair{"- ", &preview.remove}}) {
    for (const FileEntry* entry : *entries) printer.Info(mark + EntryText(*entry));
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
  const bool preview = session.options.dryRun;
  if (const int code = Check(session, env, context, !preview); code != kExitNewVersion) {
    return code;
  }
  if (preview) {
    UpdatePreview what;
    if (const ResultCode r = PreviewUpdate(env, context, what); r != ResultOk) {
      session.printer.Result(r, context.updateFailText);
      return session.Failed(r);
    }
    PrintPreview(session.printer, what);
    session.printer.Result(ResultOk, Tr("仅为预览，未做任何更改"));
    return kExitOk;
  }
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
