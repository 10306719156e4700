/*
 * Fills a team mirror folder with one build. RunMirrorSync runs Sync and always sends
 * UpdateFinished with the result. Sync creates builds/ and takes sync.lock, then checks for the
 * chosen version and lists its objects. It fetches the missing objects from the vendor, writes the
 * manifest, and prunes old builds. Every failure stores its text through Fail in
 * context.updateFailText, and ListObjects hands FetchObjects the task's counts and the context's
 * file list.
 */
#include "update/mirror_sync.h"

#include <algorithm>
#include <unordered_set>

#include "account/json_text.h"
#include "core/log.h"
#include "core/translator.h"
#include "platform/atomic_file.h"
#include "platform/file_lock.h"
#include "platform/path_text.h"
#include "update/difference.h"
#include "update/digest_match.h"
#include "update/download.h"
#include "update/download_batch.h"
#include "update/manifest_files.h"
#include "update/mirror_folder.h"
#include "update/mirror_layout.h"
#include "update/update_check.h"
#include "util/ascii_case.h"

namespace devbench {
namespace {

ResultCode Fail(UpdateContext& context, ResultCode code, std::string text) {
  context.updateFailText = std::move(text);
  return code;
}

std::string FolderText(const std::filesystem::path& folder) { return platform::PathToUtf8(folder); }

// The build's files, one entry per digest, each aimed at its object; those the mirror holds
// already are not needed.
ResultCode ListObjects(MirrorSyncTask& task) {
  UpdateContext& context = task.context;
  Json::Value manifest;
  std::optional<std::vector<FileEntry>> entries;
  if (ParseJson(context.dataJson, manifest) && manifest.isObject()) {
    entries = ReadManifestFiles(manifest);
  }
  if (!entries) return Fail(context, ResultCloudManifestInvalid, Tr("云文件组织解析失败"));
  try {
    // asString throws for an array or object value, which counts as an invalid manifest.
    context.commonVersion = manifest["common"]["version"].asString();
    context.privateVersion = manifest["private"]["version"].asString();
  } catch (const std::exception&) {
    return Fail(context, ResultCloudManifestInvalid, Tr("云文件组织解析失败"));
  }
  std::unordered_set<std::string> seen;
  context.files.clear();
  for (FileEntry& entry : *entries) {
    // Only a digest names an object: anything else from the manifest never becomes a path.
    if (!IsDigestText(entry.hash)) {
      return Fail(context, ResultCloudManifestInvalid, Tr("云文件组织解析失败"));
    }
    const std::string digest = AsciiLowered(entry.hash);
    // Files with one content share one object: a digest already listed, in any case, is skipped.
    if (!seen.insert(digest).second) continue;
    // Both paths are the object's own place, so a fetch lands directly where clients will ask for
    // it.
    entry.tempPath = MirrorObjectPath(task.folder, digest);
    entry.installPath = entry.tempPath;
    std::error_code ec;
    // An object already present is not fetched; its content is not checked here.
    entry.state = std::filesystem::is_regular_file(entry.tempPath, ec) ? FileState::Unchanged
                                                                       : FileState::New;
    context.files.push_back(std::move(entry));
  }
  task.files = context.files.size();
  task.fetched =
      static_cast<std::size_t>(std::count_if(context.files.begin(), context.files.end(),
                                             [](const FileEntry& e) { return e.NeedsDownload(); }));
  return ResultOk;
}

ResultCode FetchObjects(const UpdateEnvironment& env, MirrorSyncTask& task) {
  UpdateContext& context = task.context;
  // Nothing to fetch skips every server round trip.
  if (task.fetched == 0) return ResultOk;
  // The steps run in order, and the first failure is returned.
  for (auto step : {BuildDifferenceDescription, UploadDifference, ParseDownloadUris}) {
    if (const ResultCode r = step(env, context); r != ResultOk) return r;
  }
  ReportStep(env, context, "开始下载需更新的文件...");
  context.updateFailText = Tr("下载更新文件失败");
  std::string token;
  if (const ResultCode r = UpdateServiceToken(env, token, context.updateFailText); r != ResultOk) {
    return r;
  }
  // The mirror fills from the vendor alone, whatever mirror this machine's updates use.
  DownloadBatch::Options options;
  options.connections = DownloadConnections(env.store.Values());
  options.checkBeforeNaming = true;
  DownloadBatch batch(env, context, std::move(token), std::move(options));
  return batch.Run();
}

// The new build and the newest others up to `keep`; the rest go, once the new one is whole.
ResultCode Prune(const UpdateEnvironment& env, MirrorSyncTask& task) {
  UpdateContext& context = task.context;
  std::vector<std::string> keep{context.sdkVersion};
  for (const std::string& version : MirrorBuildVersions(task.folder)) {
    // A `keep` of zero or below acts as one, the new build alone. Example: keep 2, new 2.5, mirror
    // [3.0, 2.5, 2.0]: 3.0 joins keep, 2.5 is already first, and 2.0 is removed.
    if (keep.size() >= static_cast<std::size_t>(std::max(task.keep, 1))) {
      if (version != context.sdkVersion) task.removedBuilds.push_back(version);
    } else if (version != context.sdkVersion) {
      keep.push_back(version);
    }
  }
  // With no build to remove, nothing is walked or removed.
  if (task.removedBuilds.empty()) return ResultOk;
  ReportStep(env, context, "正在清理镜像中旧版本的文件...");
  if (const std::error_code error = PruneMirror(task.folder, keep, task.removedObjects)) {
    WriteLog("清理镜像" + FolderText(task.folder) + "失败", error);
    return Fail(context, ResultFileCreateFailed,
                FormatText(Tr("镜像文件夹%s无法写入"), {FolderText(task.folder)}));
  }
  return ResultOk;
}

ResultCode Sync(const UpdateEnvironment& env, MirrorSyncTask& task) {
  UpdateContext& context = task.context;
  std::error_code error;
  std::filesystem::create_directories(MirrorBuildsFolder(task.folder), error);
  if (error) {
    WriteLog("镜像文件夹" + FolderText(task.folder) + "无法创建", error);
    return Fail(context, ResultFileCreateFailed,
                FormatText(Tr("镜像文件夹%s无法写入"), {FolderText(task.folder)}));
  }
  // Two syncs into one folder would fetch the same objects twice and prune each other's builds.
  const platform::FileLock lock(task.folder / "sync.lock");
  if (lock.state() == platform::FileLock::State::Busy) {
    return Fail(context, ResultFailed, Tr("另一个镜像同步正在进行，请稍后再试"));
  }
  context.chosenSdkVersion = task.sdkVersion;
  CheckForUpdate(env, context);
  // ResultNewVersion is as good as ResultOk here, since the mirror wants the chosen build either
  // way.
  if (context.checkResult != ResultOk && context.checkResult != ResultNewVersion) {
    return Fail(context, context.checkResult, context.checkFailText);
  }
  // The version becomes a file name in builds/, so it must be plain dotted decimals.
  if (!BuildVersionNumbers(context.sdkVersion)) {
    return Fail(context, ResultCloudManifestInvalid, Tr("云文件组织解析失败"));
  }
  if (const ResultCode r = ListObjects(task); r != ResultOk) return r;
  if (const ResultCode r = FetchObjects(env, task); r != ResultOk) return r;
  // Clients never read it: they trust the vendor's manifest alone. It tells people and scripts
  // what the mirror holds, and which objects each kept build needs.
  error = platform::WriteFileAtomically(MirrorBuildPath(task.folder, context.sdkVersion),
                                        context.dataJson);
  if (error) {
    WriteLog("镜像文件夹" + FolderText(task.folder) + "写入失败", error);
    return Fail(context, ResultFileCreateFailed,
                FormatText(Tr("镜像文件夹%s无法写入"), {FolderText(task.folder)}));
  }
  // Prune runs last, after the new manifest is written, so MirrorBuildVersions lists the new build
  // and it can never be removed.
  return Prune(env, task);
}

}  // namespace

void RunMirrorSync(const UpdateEnvironment& env, MirrorSyncTask& task) {
  UpdateContext& context = task.context;
  // The default text stands only when no step sets its own.
  context.updateFailText = Tr("更新失败，请稍后再试");
  context.updateResult = Sync(env, task);
  // On success the message carries empty text.
  env.window.Send({MessageId::UpdateFinished,
                   context.updateResult == ResultOk ? std::string() : context.updateFailText,
                   context.updateResult});
}

}  // namespace devbench
