#include "update/install.h"

#include <algorithm>

#include "core/log.h"
#include "core/translator.h"
#include "platform/installed_file.h"
#include "platform/path_equality.h"
#include "platform/process.h"
#include "platform/self_replacement.h"
#include "update/copy_journal.h"
#include "update/digest_match.h"
#include "update/kept_build.h"
#include "update/manifest.h"
#include "update/sdk_program.h"
#include "util/ascii_case.h"
#include "util/md5.h"

namespace devbench {
namespace {

constexpr const char* kSetupProgram = "tool/devbench/setup.exe";
constexpr const char* kUpdaterProgram = "devbench_updater.exe";

std::string ForwardSlashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

ResultCode InstallEntry(const UpdateEnvironment& env, UpdateContext& context,
                        const std::filesystem::path& installFolder, const FileEntry& entry,
                        const ProgressCount& count, StagedCopies& copies,
                        std::vector<std::filesystem::path>& copied) {
  SendStepText(env, context,
               FormatText(Tr("正在拷贝文件%s/%s至安装目录..."), {entry.path, entry.name}), count);
  if (LeftToUpdater(entry)) return ResultOk;

  const std::error_code error = PlaceKeepingOld(context, installFolder, entry, copies);
  if (!error) {
    copied.push_back(entry.installPath);
    return ResultOk;
  }
  WriteLog(entry.tempPath.string() + "拷贝至目标位置失败", error);
  context.updateFailText = FormatText(Tr("%s/%s拷贝至安装目录失败"), {entry.path, entry.name});
  return ResultCopyFailed;
}

// The copy of the program `entry` to run. In the download folder when this update fetched it
// there, or when what lies at `downloaded` (where an earlier update left it: on Windows the
// program's own folder waits there for the updater) is the build's file by its digest; what the
// folder holds otherwise is never taken. Else the installed file, where there is one.
std::optional<BuildProgram> CopyToRun(const FileEntry& entry,
                                      const std::filesystem::path& downloaded) {
  if (entry.NeedsDownload() || DigestMatches(FileMd5Hex(downloaded), entry.hash)) {
    return BuildProgram{downloaded, entry.hash};
  }
  std::error_code ec;
  if (std::filesystem::exists(entry.installPath, ec)) {
    return BuildProgram{entry.installPath, entry.hash};
  }
  return std::nullopt;
}

}  // namespace

// Where the program's own folder is replaced by the updater, never under the running program.
bool LeftToUpdater(const FileEntry& entry) {
  return platform::ReplacedThroughUpdater() &&
         ContainsIgnoringCase(ForwardSlashes(entry.path), "tool/devbench");
}

std::filesystem::path StagedInstallPath(const std::filesystem::path& target) {
  std::filesystem::path staged = target;
  staged += ".devbench-new";
  return staged;
}

std::error_code StageInstalledCopy(const std::filesystem::path& source,
                                   const std::filesystem::path& target, const std::string& hash,
                                   bool replacing) {
  const std::filesystem::path staged = StagedInstallPath(target);
  // The digest is of the blocks as they were written to the copy, which this process alone
  // writes: it is the copy's content, without reading the copy back.
  Md5 md5;
  std::error_code error = platform::WriteInstalledCopy(
      source, staged, replacing ? target : std::filesystem::path(),
      [&md5](const char* data, std::size_t size) { md5.Update(data, size); });
  if (!error && !DigestMatches(DigestHex(md5.Final()), hash)) error = DigestMismatch();
  if (!error) return {};
  std::error_code ignored;
  std::filesystem::remove(staged, ignored);
  return error;
}

void RemoveDroppedFile(const UpdateEnvironment& env, UpdateContext& context,
                       const std::filesystem::path& installFolder, const FileEntry& entry,
                       const ProgressCount& count) {
  // Named as the copy lines name theirs, relative to the installation folder.
  SendStepText(env, context, FormatText(Tr("正在删除文件%s..."), {entry.path + "/" + entry.name}),
               count);
  // A file that cannot be kept is left in place: the kept build must not miss it.
  if (const std::error_code error = RemoveKeepingOld(context, installFolder, entry.installPath)) {
    WriteLog(entry.installPath.string() + "删除失败", error);
  }
}

ResultCode FlushInstalledFiles(UpdateContext& context,
                               const std::vector<std::filesystem::path>& copied) {
  const std::error_code error = platform::FlushFiles(copied);
  if (!error) return ResultOk;
  WriteLog("更新文件写入磁盘失败", error);
  context.updateFailText = Tr("更新文件写入磁盘失败");
  return ResultCopyFailed;
}

ResultCode RemoveOldVersion(const UpdateEnvironment& env, UpdateContext& context) {
  ReportStep(env, context, "准备拷贝更新文件至安装目录...");
  if (env.store.Values().sdk_version.empty()) return ResultOk;
  std::string installFolder;
  if (ResultCode r = env.store.GetInstallPath(installFolder); r != ResultOk) return r;

  const std::filesystem::path uninstaller = InstallFolderPath(installFolder) / "uninstall.exe";
  std::error_code ec;
  if (!std::filesystem::exists(uninstaller, ec)) {
    context.updateFailText =
        FormatText(Tr("旧版本的%s文件丢失，无法执行清理操作"), {uninstaller.string()});
    return ResultUninstallerMissing;
  }
  RunSdkProgram(env, context, uninstaller, "/S  /tarnvale_kill_process");
  return ResultOk;
}

ResultCode CopyIntoInstallation(const UpdateEnvironment& env, UpdateContext& context) {
  ReportStep(env, context, "开始拷贝更新文件至安装目录...");
  const std::filesystem::path installFolder = InstallFolderPath(env.store.Values().install_path);
  std::vector<const FileEntry*> placed;
  std::vector<const FileEntry*> removed;
  ProgressCount count;
  for (const FileEntry& entry : context.files) {
    if (entry.state == FileState::Unchanged || entry.isSelf) continue;
    ++count.filesTotal;
    if (entry.state == FileState::LocalOnly) {
      removed.push_back(&entry);
    } else if (!LeftToUpdater(entry)) {
      placed.push_back(&entry);
    }
  }
  if (ResultCode r = BeginKeepingCopy(env, context, installFolder, placed, removed);
      r != ResultOk) {
    return r;
  }
  // The files that go are removed first: a removal can take the folders it emptied, and the
  // copies written ahead must not lose theirs.
  for (const FileEntry* entry : removed) {
    RemoveDroppedFile(env, context, installFolder, *entry, count);
    ++count.filesDone;
  }
  StagedCopies copies(StagedCopyJobs(context, installFolder, placed));
  std::vector<std::filesystem::path> copied;
  for (const FileEntry& entry : context.files) {
    if (entry.state == FileState::Unchanged || entry.isSelf ||
        entry.state == FileState::LocalOnly) {
      continue;
    }
    const ProgressCount before = count;
    ++count.filesDone;
    if (ResultCode r = InstallEntry(env, context, installFolder, entry, before, copies, copied);
        r != ResultOk) {
      return r;
    }
  }
  return FlushInstalledFiles(context, copied);
}

bool IsSetupProgram(const std::filesystem::path& path) {
  return ContainsIgnoringCase(path.generic_string(), std::string("/") + kSetupProgram);
}

std::optional<BuildProgram> SetupProgram(const UpdateContext& context) {
  for (const FileEntry& entry : context.files) {
    // An installed entry the update does not fetch has no tempPath: the installPath names it.
    if (!IsSetupProgram(entry.installPath) || entry.state == FileState::LocalOnly) continue;
    return CopyToRun(entry,
                     entry.NeedsDownload() ? entry.tempPath : context.tempDir / kSetupProgram);
  }
  return std::nullopt;
}

std::optional<BuildProgram> UpdaterProgram(const UpdateContext& context, const FileEntry& self) {
  const std::filesystem::path folder = self.installPath.parent_path();
  for (const FileEntry& entry : context.files) {
    if (entry.state == FileState::LocalOnly || !EqualsIgnoringCase(entry.name, kUpdaterProgram) ||
        !platform::SamePath(entry.installPath.parent_path(), folder)) {
      continue;
    }
    return CopyToRun(entry, entry.NeedsDownload() ? entry.tempPath
                                                  : self.tempPath.parent_path() / kUpdaterProgram);
  }
  return std::nullopt;
}

ResultCode RunMarkedFiles(const UpdateEnvironment& env, UpdateContext& context) {
  for (const FileEntry& entry : context.files) {
    if (!entry.op || IsSetupProgram(entry.tempPath)) continue;
    SendStepText(env, context, FormatText(Tr("正在执行文件%s..."), {entry.name}));
    RunBuildProgram(env, context, {entry.installPath, entry.hash}, "");
  }
  if (const std::optional<BuildProgram> setup = SetupProgram(context)) {
    RunBuildProgram(env, context, *setup, "/DeveloperID=" + context.developerId);
  }
  ReportProgramsNotRun(env, context);
  return ResultOk;
}

ResultCode SelfUpdate(const UpdateEnvironment& env, UpdateContext& context) {
  const auto self = std::find_if(context.files.begin(), context.files.end(),
                                 [](const FileEntry& entry) { return entry.isSelf; });
  if (self == context.files.end()) return ResultOk;
  SendStepText(env, context, FormatText(Tr("开始更新%s，程序将重新启动..."), {self->name}));

  const std::optional<BuildProgram> updater = UpdaterProgram(context, *self);
  const std::filesystem::path path =
      updater ? updater->path : self->tempPath.parent_path() / kUpdaterProgram;
  // An updater that the build does not name, that is not there or not the one the build names,
  // or that does not start, leaves this program running, and it keeps its single-instance lock:
  // released before the start, a second devbench could start beside this one.
  if (!updater || !StillAsVerified(env, context, *updater) || !platform::StartProgram(path, "")) {
    // The program was not replaced: the update has not finished, and says so.
    WriteLog(path.string() + "启动失败");
    ForgetUninstalledSelf(env, context, *self);
    context.updateFailText = FormatText(Tr("更新程序%s启动失败，请再次更新"), {path.string()});
    return ResultCopyFailed;
  }
  // The updater takes the lock once this program has ended, and starts the new one.
  if (env.releaseSingleInstance) env.releaseSingleInstance();
  if (env.frame) env.frame->Send({MessageId::FrameExit, {}, ResultOk});
  return ResultOk;
}

}  // namespace devbench
