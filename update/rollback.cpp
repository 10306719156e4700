#include "update/rollback.h"

#include <fstream>
#include <iterator>
#include <optional>

#include "account/json_text.h"
#include "core/translator.h"
#include "platform/self_replacement.h"
#include "update/copy_journal.h"
#include "update/difference.h"
#include "update/install.h"
#include "update/kept_build.h"
#include "update/manifest.h"
#include "update/own_folder_entries.h"
#include "update/update_lock.h"
#include "util/ascii_case.h"
#include "util/md5.h"

namespace devbench {
namespace {

// Takes the kept build as the "new" build of an update: its manifest, version and developer, and
// its folder as the one the files are copied from.
ResultCode TakeKeptBuild(const UpdateEnvironment& env, UpdateContext& context,
                         std::optional<KeptBuild>& kept) {
  ReportStep(env, context, "正在检查保留的上一版本...");
  kept = FindConfiguredKeptBuild(env.store);
  if (!kept) {
    context.updateFailText = Tr("没有保留的上一版本");
    return ResultFailed;
  }
  std::ifstream in(kept->folder / kManifestFileName, std::ios::binary);
  context.dataJson.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in) {
    context.updateFailText =
        FormatText(Tr("保留的上一版本已损坏，无法回到该版本：%s"), {kManifestFileName});
    return ResultMd5Mismatch;
  }
  context.sdkVersion = kept->record.sdkVersion;
  context.developerId = kept->record.developerId;
  context.forceUpdateAfter = kept->record.forceUpdate;
  context.tempDir = kept->folder / "files";
  context.fromKeptBuild = true;
  return ResultOk;
}

// This program's own folder is replaced only by the updater, once the program has ended, and a
// rollback hands nothing over: its files stay as they are (the program that runs the rollback is
// one of them). The manifest the rollback stores lists them as they are, so that verify finds
// nothing changed and going forward again copies nothing for them.
ResultCode KeepOwnFolderAsInstalled(const UpdateEnvironment& env, UpdateContext& context) {
  if (!platform::ReplacedThroughUpdater()) return ResultOk;
  std::string installPath;
  env.store.GetInstallPath(installPath);
  std::ifstream in(InstallFolderPath(installPath) / kManifestFileName, std::ios::binary);
  const std::string installedText{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  Json::Value installed;
  Json::Value kept;
  if (!in || !ParseJson(installedText, installed) || !ParseJson(context.dataJson, kept) ||
      !installed.isObject() || !kept.isObject()) {
    context.updateFailText = Tr("本地的文件组织解析失败");
    return ResultManifestUnreadable;
  }
  const Json::Value asKept = kept;
  try {
    TakeOwnFolderEntriesFromDisk(InstallFolderPath(installPath), installed, kept);
  } catch (const std::exception&) {
    context.updateFailText = Tr("本地的文件组织解析失败");
    return ResultManifestUnreadable;
  }
  if (kept != asKept) context.dataJson = StyledJson(kept);
  return ResultOk;
}

// Every file the rollback copies must be in the kept build with its manifest's digest. A file
// the kept build does not hold because it never left the installation (imports by earlier versions
// of this program left the files their package lacked) is in place already and needs no copy.
ResultCode VerifyKeptFiles(UpdateContext& context) {
  std::string damaged;
  for (FileEntry& entry : context.files) {
    if (!entry.NeedsDownload() || entry.isSelf || LeftToUpdater(entry)) continue;
    if (EqualsIgnoringCase(FileMd5Hex(entry.tempPath), entry.hash)) continue;
    std::error_code ec;
    if (!std::filesystem::exists(entry.tempPath, ec) &&
        EqualsIgnoringCase(FileMd5Hex(entry.installPath), entry.hash)) {
      entry.state = FileState::Unchanged;
      continue;
    }
    damaged += (damaged.empty() ? "" : ", ") + entry.path + "/" + entry.name;
  }
  if (damaged.empty()) return ResultOk;
  context.updateFailText = FormatText(Tr("保留的上一版本已损坏，无法回到该版本：%s"), {damaged});
  return ResultMd5Mismatch;
}

ResultCode RunSteps(const UpdateEnvironment& env, UpdateContext& context) {
  const UpdateLock lock(env.downloadFolder);
  if (const ResultCode busy = lock.RefuseIfBusy(context); busy != ResultOk) return busy;
  std::optional<KeptBuild> kept;
  if (ResultCode r = TakeKeptBuild(env, context, kept); r != ResultOk) return r;
  if (ResultCode r = ReadLocalManifest(env, context); r != ResultOk) return r;
  if (ResultCode r = KeepOwnFolderAsInstalled(env, context); r != ResultOk) return r;
  if (ResultCode r = ReadCloudManifest(env, context); r != ResultOk) return r;
  CompareManifests(env, context);
  if (ResultCode r = VerifyKeptFiles(context); r != ResultOk) return r;
  if (env.installing) env.installing->store(true);
  if (ResultCode r = RemoveOldVersion(env, context); r != ResultOk) return r;
  ResultCode result = CopyIntoInstallation(env, context);
  if (result == ResultOk) result = SaveLocalManifest(env, context);
  if (result != ResultOk) {
    if (context.CopyBegun()) UndoFailedCopy(env);
    return result;
  }
  return RunMarkedFiles(env, context);
}

}  // namespace

void RunRollback(const UpdateEnvironment& env, UpdateContext& context) {
  context.updateFailText = Tr("回到上一版本失败");
  context.updateResult = RunSteps(env, context);
  env.window.Send({MessageId::UpdateFinished,
                   context.updateResult == ResultOk ? std::string() : context.updateFailText,
                   context.updateResult});
}

}  // namespace devbench
