/*
 * Implements the rollback and status commands, both about the previous build kept in the
 * configured store. Rollback finds that build, asks for confirmation, sets a Ctrl+C handler that
 * only prints a notice, runs the engine's rollback and turns its result into an exit code. Status
 * reports the installed version and the kept build's version, size and folder, as text and as JSON
 * fields.
 */
#include <json/json.h>

#include <csignal>

#include "account/json_text.h"
#include "cli/cli_session.h"
#include "cli/exit_codes.h"
#include "core/translator.h"
#include "offline/disk_space.h"
#include "platform/terminal.h"
#include "update/kept_build.h"
#include "update/rollback.h"

namespace devbench::cli {
namespace {

// Like an update's copy step, a rollback cannot be stopped half-way: it runs to its end.
extern "C" void OnRollbackInterrupt(int) {
  // The handler only writes this notice; because it replaces the default action, Ctrl+C no longer
  // ends the process.
  platform::WriteErrorFromSignalHandler(
      "Going back to the previous build: it cannot be stopped now and runs to its end.\n");
}

}  // namespace

int RunRollback(CliSession& session) {
  const std::optional<KeptBuild> kept = FindConfiguredKeptBuild(session.store);
  if (!kept) {
    session.printer.Result(ResultFailed, Tr("没有保留的上一版本"));
    return kExitFailed;
  }
  // With --yes this is answered without asking.
  if (!session.prompts.Confirm(FormatText(Tr("回到上一版本%s？"), {kept->record.sdkVersion}))) {
    session.printer.Result(ResultFailed, Tr("回到上一版本失败"));
    // A false answer has two causes: no terminal to ask (needs input) or a refusal at the terminal
    // (cancelled).
    return session.prompts.Unanswered() ? kExitNeedsInput : kExitCancelled;
  }
  // Unlike check and update, no interrupt flag is passed, so nothing inside the rollback can be
  // told to stop.
  const UpdateEnvironment env = session.Environment(session.printer, nullptr);
  UpdateContext context;
  std::signal(SIGINT, OnRollbackInterrupt);
  // Calls the engine's overload that takes the environment and context, not this command.
  RunRollback(env, context);
  HandleInterrupts();
  if (context.updateResult != ResultOk) {
    session.printer.Result(context.updateResult, context.updateFailText);
    return ExitCodeFor(context.updateResult);
  }
  session.printer.Result(ResultOk, FormatText(Tr("已回到版本%s"), {context.sdkVersion}));
  return kExitOk;
}

int RunStatus(CliSession& session) {
  const ConfigValues values = session.store.Values();
  Json::Value installed;
  installed["installed"] = values.sdk_version;
  // An empty version prints the "not installed" text, while the JSON field holds the empty string.
  session.printer.Info(FormatText(Tr("已安装版本：%s"),
                                  {values.sdk_version.empty() ? Tr("未安装") : values.sdk_version}),
                       StyledJson(installed));
  Json::Value fields;
  const std::optional<KeptBuild> kept = FindConfiguredKeptBuild(session.store);
  if (!kept) {
    // A missing kept build is reported as null and still exits OK: having none is not a failure
    // for status.
    fields["kept"] = Json::nullValue;
    session.printer.Info(Tr("没有保留的上一版本"), StyledJson(fields));
    return kExitOk;
  }
  const std::uintmax_t bytes = KeptBuildBytes(*kept);
  fields["kept"] = kept->record.sdkVersion;
  fields["keptBytes"] = Json::UInt64{bytes};
  fields["keptFolder"] = kept->folder.string();
  session.printer.Info(
      FormatText(Tr("保留的上一版本：%s，%s，位于%s"),
                 {kept->record.sdkVersion, MegabytesText(bytes), kept->folder.string()}),
      StyledJson(fields));
  return kExitOk;
}

}  // namespace devbench::cli
