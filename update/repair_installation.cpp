/*
 * Repairs an installation under the update lock. Repair checks the configuration, verifies the
 * installation, asks for confirmation and calls the fetch function; CheckRepaired then hashes the
 * damaged files again and builds the failure text. FetchFromService checks the service with the
 * installed version and runs the update's manifest steps. It then runs either a reduced step list
 * that fetches only the damaged files, or the rest of the full update. RunRepairWith stores the
 * result and sends UpdateFinished.
 */
#include "update/repair_installation.h"

#include <unordered_set>

#include "core/translator.h"
#include "platform/path_equality.h"
#include "platform/self_replacement.h"
#include "update/difference.h"
#include "update/digest_match.h"
#include "update/download.h"
#include "update/install.h"
#include "update/kept_build.h"
#include "update/mark_damaged.h"
#include "update/run_update.h"
#include "update/update_check.h"
#include "update/update_lock.h"
#include "util/md5.h"

namespace devbench {
namespace {

// Unlike a full update, this list narrows the difference to the damaged files and finishes by
// dropping the replaced damaged files. It has no uninstaller, marked-file or setup step.
constexpr UpdateStep kFetchDamaged[] = {
    {CompareManifests, false, true},
    {KeepOnlyDamagedFiles, true, true},
    {BuildDifferenceDescription, true, true},
    {UploadDifference, true, true},
    {ParseDownloadUris, true, true},
    {DownloadFiles, true, true},
    {VerifyDownloads, true, true},
    {CopyIntoInstallation, true, false},
    {DropReplacedDamagedFiles, true, false},
};

// The steps of an update that read the two manifests, and those that follow.
constexpr std::size_t kManifestSteps = 2;

// "N个文件未能修复：<why>。文件：a, b", or nothing for no files.
std::string LeftText(const char* why, const std::vector<std::string>& files) {
  // An empty result lets CheckRepaired join the two reasons without a stray line break.
  if (files.empty()) return {};
  std::string list;
  // For example, files {"a", "b/c"} give the list "a, b/c".
  for (const std::string& file : files) list += (list.empty() ? "" : ", ") + file;
  // The first placeholder gets the count and the second the list.
  return FormatText(Tr(why), {std::to_string(files.size()), list});
}

// Every damaged file that was to be placed must now have its digest; the copy leaves this
// program's own folder alone where the updater replaces it, and files below a linked folder were
// never to be placed. Each reason gets a line of its own.
ResultCode CheckRepaired(RepairTask& task) {
  UpdateContext& context = task.context;
  std::unordered_set<std::string> damaged;
  // PathKey makes damaged paths and install paths compare the way the file system compares names.
  for (const std::filesystem::path& file : context.damaged) damaged.insert(platform::PathKey(file));
  std::vector<std::string> notPlaced;
  for (const FileEntry& entry : context.files) {
    // Only entries the fetch was to place that verification also found damaged are counted; wrong
    // files elsewhere are ignored.
    if (!entry.NeedsDownload() || !damaged.contains(platform::PathKey(entry.installPath))) continue;
    if (DigestMatches(FileMd5Hex(entry.installPath), entry.hash)) {
      ++task.repaired;
    } else {
      notPlaced.push_back(entry.path.empty() ? entry.name : entry.path + "/" + entry.name);
    }
  }
  task.left = task.verified.behindLinks;
  task.left.insert(task.left.end(), notPlaced.begin(), notPlaced.end());
  // Files behind links come first in task.left, then the files that were not placed.
  if (task.left.empty()) return ResultOk;
  const std::string linked =
      LeftText("%s个文件未能修复：它们位于符号链接指向的文件夹中，本程序不经符号链接写入。文件：%s",
               task.verified.behindLinks);
  const std::string other =
      LeftText(platform::ReplacedThroughUpdater()
                   ? "%s个文件未能修复：它们在本程序自己的文件夹中，只能由更新程序替换。文件：%s"
                   : "%s个文件未能修复：复制后仍与清单不符。文件：%s",
               notPlaced);
  // A line break is added only when both texts are present; with one linked file and nothing else,
  // the text is the linked reason alone.
  context.updateFailText = linked + (linked.empty() || other.empty() ? "" : "\n") + other;
  return ResultInstallationDamaged;
}

ResultCode Repair(const UpdateEnvironment& env, RepairTask& task, const VerifyListener& listener,
                  const RepairFetch& fetch) {
  UpdateContext& context = task.context;
  // The lock is held until the function returns, so verification, fetch and the recheck all run
  // under it.
  const UpdateLock lock(env.downloadFolder);
  if (const ResultCode busy = lock.RefuseIfBusy(context); busy != ResultOk) return busy;
  const ConfigValues config = env.store.Values();
  if (config.sdk_version.empty() || config.install_path.empty()) {
    context.updateFailText = Tr("SDK未安装，请先检测更新或导入离线包");
    return ResultManifestMissing;
  }
  ReportStep(env, context, "正在校验安装...");
  task.verified = VerifyInstallation(InstallFolderPath(config.install_path), listener);
  if (task.verified.result != ResultOk) {
    context.updateFailText = task.verified.failText;
    return task.verified.result;
  }
  // With no damage, nothing is asked or fetched, and RepairDoneText reports an intact
  // installation.
  if (task.verified.damage == 0) return ResultOk;
  context.damaged = task.verified.damaged;
  // An empty confirm counts as yes.
  if (task.confirm && !task.confirm(task.verified.damage)) {
    context.updateFailText = Tr("修复已取消");
    return ResultFailed;
  }
  // With only files below linked folders damaged there is nothing to fetch.
  if (!context.damaged.empty() || task.verified.behindLinks.empty()) {
    if (const ResultCode r = fetch(env, task); r != ResultOk) return r;
  }
  // This runs even when nothing was fetched, so files behind links are still reported as left.
  return CheckRepaired(task);
}

ResultCode FetchFromService(const UpdateEnvironment& env, RepairTask& task) {
  UpdateContext& context = task.context;
  const std::string installed = env.store.Values().sdk_version;
  // The check asks with the installed version as the chosen one.
  context.chosenSdkVersion = installed;
  CheckForUpdate(env, context);
  // A newer build on offer is no failure here; whether the offer is the installed build is decided
  // once the manifests are read.
  if (context.checkResult != ResultOk && context.checkResult != ResultNewVersion) {
    context.updateFailText = context.checkFailText;
    return context.checkResult;
  }
  const std::span<const UpdateStep> update = UpdateSteps();
  if (const ResultCode r = RunUpdateSteps(env, context, update.first(kManifestSteps));
      r != ResultOk) {
    return r;
  }
  // When the service offers the installed build, only the damaged files go through the reduced
  // list.
  if (OffersInstalledBuild(context, installed)) {
    return RunUpdateSteps(env, context, kFetchDamaged);
  }
  if (!task.allowUpdate) {
    task.otherBuild = true;
    context.updateFailText =
        FormatText(Tr("更新服务提供的是版本%s，不是已安装的版本%s；修复需要更新到该版本"),
                   {context.sdkVersion, installed});
    return ResultNewVersion;
  }
  // The update resumes after the two manifest steps already run, with context.damaged still set by
  // Repair.
  return RunUpdateSteps(env, context, update.subspan(kManifestSteps));
}

}  // namespace

void RunRepairWith(const UpdateEnvironment& env, RepairTask& task, const VerifyListener& listener,
                   const RepairFetch& fetch) {
  UpdateContext& context = task.context;
  // Set first, so any failure that leaves no text of its own reports this one.
  context.updateFailText = Tr("修复失败，请稍后再试");
  context.updateResult = Repair(env, task, listener, fetch);
  env.window.Send({MessageId::UpdateFinished,
                   context.updateResult == ResultOk ? std::string() : context.updateFailText,
                   context.updateResult});
}

void RunRepair(const UpdateEnvironment& env, RepairTask& task, const VerifyListener& listener) {
  RunRepairWith(env, task, listener, FetchFromService);
}

std::string RepairDoneText(const RepairTask& task) {
  return task.verified.damage == 0
             ? Tr("安装完好，无需修复")
             : FormatText(Tr("已修复%s个文件"), {std::to_string(task.repaired)});
}

}  // namespace devbench
