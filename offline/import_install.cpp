#include "offline/import_install.h"

#include <unordered_set>

#include "core/log.h"
#include "core/translator.h"
#include "platform/atomic_file.h"
#include "platform/path_equality.h"
#include "update/copy_journal.h"
#include "update/install.h"
#include "update/kept_build.h"
#include "update/manifest.h"
#include "update/manifest_files.h"
#include "update/sdk_program.h"
#include "util/ascii_case.h"
#include "util/vq_install.h"

namespace devbench {
namespace {

// The runtime service's installer, run by an import only where the service is missing.
bool IsRuntimeInstaller(const std::string& name) {
  return EqualsIgnoringCase(name, "vq_installer.exe");
}

// The files the installation's manifest lists and the package's build no longer has. An import
// removes them as an update does, into the kept build, so the installation is the package's build
// and nothing else, and a rollback brings them back. Without a manifest there, or with one that
// cannot be read, nothing is removed: the import is also how a damaged installation is mended
// without network, and the files no manifest names are not the SDK's to remove.
std::vector<FileEntry> DroppedFiles(const UpdateContext& context,
                                    const std::filesystem::path& installFolder) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(installFolder / kManifestFileName, ec)) return {};
  std::vector<FileEntry> installed;
  std::string failText;
  if (ReadInstalledEntries(installFolder, installed, failText) != ResultOk ||
      ComposeEntryPaths(installed, installFolder, {}) != nullptr) {
    WriteLog("本地的文件组织无法读取，不删除新版本不再包含的文件");
    return {};
  }
  std::unordered_set<std::string> packaged;
  for (const FileEntry& entry : context.files) {
    packaged.insert(platform::PathKey(entry.installPath));
  }
  std::vector<FileEntry> dropped;
  for (FileEntry& entry : installed) {
    if (packaged.insert(platform::PathKey(entry.installPath)).second) {
      dropped.push_back(std::move(entry));
    }
  }
  return dropped;
}

}  // namespace

ResultCode CopyPackageFiles(const UpdateEnvironment& env, OfflineImportTask& task) {
  UpdateContext& context = task.context;
  ReportStep(env, context, "开始拷贝更新文件至安装目录...");
  const std::filesystem::path& installFolder = task.installFolder;
  std::vector<const FileEntry*> placed;
  for (const FileEntry& entry : context.files) {
    // The running program is replaced by the updater once everything else is in place.
    if (!entry.isSelf) placed.push_back(&entry);
  }
  const std::vector<FileEntry> dropped = DroppedFiles(context, installFolder);
  std::vector<const FileEntry*> removed;
  for (const FileEntry& entry : dropped) removed.push_back(&entry);
  if (ResultCode r = BeginKeepingCopy(env, context, installFolder, placed, removed);
      r != ResultOk) {
    return r;
  }
  std::vector<std::filesystem::path> copied;
  ProgressCount count{0, placed.size() + removed.size(), 0, 0};
  for (const FileEntry* entry : removed) {
    RemoveDroppedFile(env, context, installFolder, *entry, count);
    ++count.filesDone;
  }
  // Begun once the removals have taken the folders they emptied.
  StagedCopies copies(StagedCopyJobs(context, installFolder, placed));
  for (const FileEntry* entry : placed) {
    SendStepText(env, context,
                 FormatText(Tr("正在拷贝文件%s/%s至安装目录..."), {entry->path, entry->name}),
                 count);
    ++count.filesDone;
    if (const std::error_code error = PlaceKeepingOld(context, installFolder, *entry, copies)) {
      WriteLog(entry->tempPath.string() + "拷贝至目标位置失败", error);
      context.updateFailText =
          FormatText(Tr("%s/%s拷贝至安装目录失败"), {entry->path, entry->name});
      return ResultCopyFailed;
    }
    copied.push_back(entry->installPath);
  }
  return FlushInstalledFiles(context, copied);
}

ResultCode StorePackageManifest(const UpdateEnvironment& env, OfflineImportTask& task) {
  UpdateContext& context = task.context;
  ReportStep(env, context, "正在更新本地文件描述...");
  context.updateFailText = Tr("保存文件组织描述至本地失败");
  // Written beside the old file and renamed over it, so a crash never leaves half a manifest.
  const std::filesystem::path file = task.installFolder / kManifestFileName;
  if (const std::error_code error = platform::WriteFileAtomically(file, context.dataJson)) {
    WriteLog(file.string() + "文件json保存至本地失败", error);
    return ResultFileCreateFailed;
  }
  return ResultOk;
}

ResultCode ResetLocalConfiguration(const UpdateEnvironment& env, OfflineImportTask& task) {
  UpdateContext& context = task.context;
  ReportStep(env, context, "重设本地配置文件...");
  // The version, the developer and the sign-out come with the build (context.signOutAfter).
  env.store.Modify([&](ConfigValues& v) { v.install_path = task.installPath; });
  return StoreInstalledBuildConfig(env, context, task.installFolder);
}

ResultCode RunPackagePrograms(const UpdateEnvironment& env, OfflineImportTask& task) {
  UpdateContext& context = task.context;
  for (const FileEntry& entry : context.files) {
    const bool runtimeInstaller = IsRuntimeInstaller(entry.name);
    if (!entry.op && !runtimeInstaller) continue;
    SendStepText(env, context, FormatText(Tr("正在执行文件%s..."), {entry.name}));
    std::string params;
    if (runtimeInstaller) {
      if (IsVqInstalled()) continue;
      params = " /S";
    }
    if (ContainsIgnoringCase(entry.installPath.generic_string(), "/tool/devbench/setup.exe")) {
      params = "/DeveloperID=" + context.developerId;
    }
    RunBuildProgram(env, context, {entry.installPath, entry.hash}, params);
  }
  ReportProgramsNotRun(env, context);
  return ResultOk;
}

}  // namespace devbench
