/*
 * Carries out mirror sync, status and verify on a folder named on the command line. RunMirror
 * checks the arguments and picks the sub-command. Sync hands a task to the mirror sync engine with
 * Ctrl+C tied to the interrupt flag, then reports counts. Status reads each build's digest list
 * and counts the objects the mirror holds. Verify lets a callback print each damaged object, and
 * each sub-command ends with one result line.
 */
#include "account/json_text.h"
#include "cli/cli_session.h"
#include "cli/exit_codes.h"
#include "core/translator.h"
#include "offline/disk_space.h"
#include "platform/path_text.h"
#include "update/mirror_folder.h"
#include "update/mirror_layout.h"
#include "update/mirror_sync.h"
#include "update/verify_report.h"

namespace devbench::cli {
namespace {

constexpr const char* kUsage =
    "usage: devbench-cli mirror sync DIR [--sdk-version V] [--keep N] | mirror status DIR | "
    "mirror verify DIR";

int Sync(CliSession& session, const std::filesystem::path& folder) {
  // Ctrl+C aborts the transfers at once: what they fetched waits in part files for the next
  // sync, and nothing half-fetched ever takes an object's name.
  const UpdateEnvironment env = session.Environment(session.printer, &InterruptFlag());
  MirrorSyncTask task;
  task.folder = folder;
  // Without --sdk-version the task keeps its own default version line.
  if (!session.options.sdkVersion.empty()) task.sdkVersion = session.options.sdkVersion;
  // Already checked to be at least 1 by RunMirror.
  task.keep = session.options.keep;
  RunMirrorSync(env, task);
  const UpdateContext& context = task.context;
  // On failure the text comes from the task's context and the exit code from Failed, so an
  // unanswered question or a Ctrl+C outranks the result's own family.
  if (context.updateResult != ResultOk) {
    session.printer.Result(context.updateResult, context.updateFailText);
    return session.Failed(context.updateResult);
  }
  Json::Value fields;
  fields["sdkVersion"] = context.sdkVersion;
  fields["files"] = Json::UInt64{task.files};
  fields["fetched"] = Json::UInt64{task.fetched};
  // Set to an empty array first, so that the JSON line carries [] instead of leaving the key out
  // when nothing was removed.
  fields["removedBuilds"] = Json::arrayValue;
  for (const std::string& version : task.removedBuilds) fields["removedBuilds"].append(version);
  fields["removedObjects"] = Json::UInt64{task.removedObjects};
  if (!task.removedBuilds.empty()) {
    std::string versions;
    // Joins the versions with commas: builds a and b give "a, b".
    for (const std::string& v : task.removedBuilds) versions += (versions.empty() ? "" : ", ") + v;
    session.printer.Info(FormatText(Tr("已删除旧版本：%s，%s个文件"),
                                    {versions, std::to_string(task.removedObjects)}));
  }
  session.printer.Info(
      FormatText(Tr("镜像已同步：版本%s，%s个文件，新取得%s个"),
                 {context.sdkVersion, std::to_string(task.files), std::to_string(task.fetched)}),
      StyledJson(fields));
  // An empty result text prints nothing in plain output; with --json a result line still ends the
  // output.
  session.printer.Result(ResultOk, "");
  return kExitOk;
}

int Status(CliSession& session, const std::filesystem::path& folder) {
  const std::vector<std::string> versions = MirrorBuildVersions(folder);
  for (const std::string& version : versions) {
    const auto digests = BuildDigests(MirrorBuildPath(folder, version));
    // A build whose digest list cannot be read is reported as unreadable and skipped; the other
    // builds are still listed.
    if (!digests) {
      FileFinding finding{FileVerdict::Unreadable, "builds/" + version + ".json",
                          Tr("云文件组织解析失败"), true};
      session.printer.Info(FindingText(finding));
      continue;
    }
    const MirrorObjects held = CountMirrorObjects(folder, *digests);
    Json::Value fields;
    fields["sdkVersion"] = version;
    fields["files"] = Json::UInt64{digests->size()};
    fields["held"] = Json::UInt64{held.count};
    fields["bytes"] = Json::UInt64{held.bytes};
    session.printer.Info(FormatText(Tr("版本%s：%s个文件，镜像中有%s个，%s"),
                                    {version, std::to_string(digests->size()),
                                     std::to_string(held.count), MegabytesText(held.bytes)}),
                         StyledJson(fields));
  }
  // Called without a digest list, unlike the per-build count above, for the mirror's totals.
  const MirrorObjects all = CountMirrorObjects(folder);
  Json::Value fields;
  fields["builds"] = Json::UInt64{versions.size()};
  fields["objects"] = Json::UInt64{all.count};
  fields["bytes"] = Json::UInt64{all.bytes};
  session.printer.Info(FormatText(Tr("镜像共%s个版本，%s个对象，%s"),
                                  {std::to_string(versions.size()), std::to_string(all.count),
                                   MegabytesText(all.bytes)}),
                       StyledJson(fields));
  session.printer.Result(ResultOk, "");
  return kExitOk;
}

int Verify(CliSession& session, const std::filesystem::path& folder) {
  std::size_t damaged = 0;
  // The callback runs for each damaged object; the return value is the number checked in all, so 2
  // damaged of 500 reports both numbers.
  const std::size_t checked = VerifyMirrorObjects(folder, [&](const FileFinding& finding) {
    ++damaged;
    Json::Value fields;
    fields["verdict"] = VerdictName(finding.verdict);
    fields["file"] = finding.file;
    if (!finding.reason.empty()) fields["reason"] = finding.reason;
    session.printer.Info(FindingText(finding), StyledJson(fields));
  });
  // Any damage gives exit 11 directly, not through Failed.
  if (damaged > 0) {
    session.printer.Result(ResultInstallationDamaged,
                           FormatText(Tr("镜像中%s个对象已损坏，共%s个"),
                                      {std::to_string(damaged), std::to_string(checked)}));
    return kExitDamaged;
  }
  session.printer.Result(ResultOk, FormatText(Tr("镜像完好：%s个对象"), {std::to_string(checked)}));
  return kExitOk;
}

}  // namespace

int RunMirror(CliSession& session) {
  const std::vector<std::string>& args = session.options.args;
  // The --keep check holds for every sub-command, though only sync uses the value; an unusable
  // --keep was turned into 0 while parsing and is caught here.
  if (args.size() != 2 || session.options.keep < 1) {
    session.printer.Note(kUsage);
    return kExitUsage;
  }
  // A relative folder is resolved against the working directory.
  const std::filesystem::path folder = FileArgument(args[1]);
  if (args[0] == "sync") return Sync(session, folder);
  if (args[0] == "status") return Status(session, folder);
  if (args[0] == "verify") return Verify(session, folder);
  // The word count was right, but the sub-command is unknown.
  session.printer.Note(kUsage);
  return kExitUsage;
}

}  // namespace devbench::cli
