/*
 * Implements the verify, repair and offline-verify commands. A shared listener turns the engine's
 * progress counts and per-file findings into printer messages. Verify and repair first require a
 * configured version and install folder. Repair runs either from the network or from a package
 * given with --from, under the update's Ctrl+C handling, and asks before fixing damaged files.
 * Offline-verify checks a package file alone and needs no installation.
 */
#include "account/json_text.h"
#include "cli/cli_session.h"
#include "cli/exit_codes.h"
#include "core/translator.h"
#include "offline/offline_import_task.h"
#include "offline/repair_from_package.h"
#include "offline/verify_package.h"
#include "platform/path_text.h"
#include "update/kept_build.h"
#include "update/repair_installation.h"
#include "update/verify_installation.h"
#include "update/verify_report.h"

namespace devbench::cli {
namespace {

// Progress as the update log shows it, and every finding: with --json each file as a line of
// its own, at the terminal only what is not in order.
VerifyListener PrintingListener(CliPrinter& printer) {
  // The lambdas capture the printer by reference, so the listener must not outlive it.
  return {
      [&printer](const ProgressCount& p) {
        printer.Send({MessageId::Progress, VerifyProgressText(p), ResultOk, nullptr, p});
      },
      [&printer](const FileFinding& finding) {
        // At the terminal only findings that are not OK are printed; with --json every file gets
        // its own line, OK ones included.
        if (finding.verdict == FileVerdict::Ok && !printer.json()) return;
        Json::Value fields;
        fields["verdict"] = VerdictName(finding.verdict);
        fields["file"] = finding.file;
        if (!finding.reason.empty()) fields["reason"] = finding.reason;
        printer.Info(FindingText(finding), StyledJson(fields));
      },
  };
}

bool NothingInstalled(CliSession& session) {
  const ConfigValues config = session.store.Values();
  // Both the version and the folder must be set; either one empty counts as nothing installed.
  if (!config.sdk_version.empty() && !config.install_path.empty()) return false;
  session.printer.Result(ResultManifestMissing, Tr("SDK未安装，请先检测更新或导入离线包"));
  return true;
}

}  // namespace

int RunVerify(CliSession& session) {
  if (!session.options.args.empty()) {
    session.printer.Note("usage: devbench-cli verify");
    return kExitUsage;
  }
  if (NothingInstalled(session)) return ExitCodeFor(ResultManifestMissing);
  // The stored install path is converted before verifying; damage found is not a failure of the
  // run itself.
  const VerifyOutcome outcome = VerifyInstallation(
      InstallFolderPath(session.store.Values().install_path), PrintingListener(session.printer));
  if (outcome.result != ResultOk) {
    session.printer.Result(outcome.result, outcome.failText);
    return session.Failed(outcome.result);
  }
  // For example, three damaged files give ResultInstallationDamaged and its exit code; zero give
  // OK.
  const ResultCode result = outcome.damage == 0 ? ResultOk : ResultInstallationDamaged;
  session.printer.Result(result, VerifySummaryText(outcome));
  return ExitCodeFor(result);
}

int RunRepair(CliSession& session) {
  if (!session.options.args.empty()) {
    session.printer.Note("usage: devbench-cli repair [--yes] [--update] [--from FILE]");
    return kExitUsage;
  }
  if (NothingInstalled(session)) return ExitCodeFor(ResultManifestMissing);
  UpdateEnvironment env = session.Environment(session.printer, &InterruptFlag());
  RepairTask task;
  // Lets the repair update to another build when the installed one cannot be repaired as it
  // stands.
  task.allowUpdate = session.options.update;
  // Called by the repair with the count of damaged files; answering no, or having no terminal,
  // declines the repair.
  task.confirm = [&session](std::size_t damaged) {
    return session.prompts.Confirm(
        FormatText(Tr("发现%s个已损坏的文件，是否修复？"), {std::to_string(damaged)}));
  };
  const std::filesystem::path package = platform::PathFromUtf8(session.options.from);
  if (!package.empty()) {
    // A bad package is rejected as a usage error before any work or interrupt handler starts.
    if (const auto problem = CheckImportPackage(package)) {
      session.printer.Result(ResultFailed, Tr(*problem));
      return kExitUsage;
    }
  }
  const VerifyListener listener = PrintingListener(session.printer);
  // Installs the update's Ctrl+C handler, so once installing begins the repair runs to its end.
  WithUpdateInterrupts(env, [&] {
    if (package.empty()) {
      RunRepair(env, task, listener);
    } else {
      RunRepairFromPackage(env, task, listener, package);
    }
  });
  const UpdateContext& context = task.context;
  if (context.updateResult != ResultOk) {
    // Set when the repair needs another build; the hint tells the user to rerun with --update.
    if (task.otherBuild) session.printer.Note(Tr("使用 --update 更新到该版本并修复"));
    session.printer.Result(context.updateResult, context.updateFailText);
    return session.Failed(context.updateResult);
  }
  session.printer.Result(ResultOk, RepairDoneText(task));
  return kExitOk;
}

int RunOfflineVerify(CliSession& session) {
  if (session.options.args.size() != 1) {
    session.printer.Note("usage: devbench-cli offline-verify FILE");
    return kExitUsage;
  }
  // Taken as given, unlike --from, which is converted from UTF-8.
  const std::filesystem::path package = session.options.args[0];
  const PackageCheck check = VerifyPackage(package, [&session](const std::string& problem) {
    session.printer.Info(problem, R"({"verdict":"problem"})");
  });
  // Each problem has already been printed by the callback; one or more makes the package damaged.
  if (check.problems > 0) {
    session.printer.Result(ResultInstallationDamaged,
                           FormatText(Tr("离线安装包%s有%s个问题，无法正常导入"),
                                      {package.string(), std::to_string(check.problems)}));
    return kExitDamaged;
  }
  session.printer.Result(ResultOk,
                         FormatText(Tr("离线安装包完好：版本%s，%s个文件"),
                                    {check.sdkVersion, std::to_string(check.filesChecked)}));
  return kExitOk;
}

}  // namespace devbench::cli
