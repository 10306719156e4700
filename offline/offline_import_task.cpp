/*
 * Checks an import's inputs and runs the import on the worker thread. RunOfflineImport takes the
 * update lock, then runs the fixed list of steps in order, and each step starts only while the
 * result so far is ResultOk. If a step fails after the copy into the installation began, that copy
 * is undone. The window then gets TaskFinished, except after a successful import that hands over
 * to the updater.
 */
#include "offline/offline_import_task.h"

#include <algorithm>

#include "core/translator.h"
#include "offline/import_install.h"
#include "offline/import_manifest.h"
#include "platform/path_text.h"
#include "update/copy_journal.h"
#include "update/install.h"
#include "update/kept_build.h"
#include "update/update_lock.h"
#include "util/ascii_case.h"
#include "util/folders.h"

namespace devbench {
namespace {

using Step = ResultCode (*)(const UpdateEnvironment&, OfflineImportTask&);

// Adapts a function that takes only the shared UpdateContext to the Step signature; SelfUpdateStep
// does the same.
ResultCode RemoveOldVersionStep(const UpdateEnvironment& env, OfflineImportTask& task) {
  return RemoveOldVersion(env, task.context);
}

ResultCode SelfUpdateStep(const UpdateEnvironment& env, OfflineImportTask& task) {
  return SelfUpdate(env, task.context);
}

// Order matters: files are verified before the old version is removed, and the manifest is stored
// only after every file was copied.
constexpr Step kSteps[] = {
    UnpackIntoDownloadFolder, ReadPackageManifest, VerifyPackageFiles,
    RemoveOldVersionStep,     CopyPackageFiles,    StorePackageManifest,
    ResetLocalConfiguration,  RunPackagePrograms,  SelfUpdateStep,
};

// True when the manifest marks any file as this program's own executable; the updater then
// replaces it, so the import reports nothing itself.
bool HandsOverToUpdater(const UpdateContext& context) {
  return std::any_of(context.files.begin(), context.files.end(),
                     [](const FileEntry& entry) { return entry.isSelf; });
}

// The extension as the shell finds it: from the last "." of the file name on.
bool HasZipExtension(const std::filesystem::path& file) {
  // Compares the extension case-insensitively: "pkg.ZIP" passes, "pkg.zip.txt" sees ".txt" and
  // fails, and a name with no dot fails.
  const std::string name = file.filename().string();
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && EqualsIgnoringCase(name.substr(dot), ".zip");
}

}  // namespace

std::optional<std::string> CheckImportPackage(const std::filesystem::path& package) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(package, ec)) return "请选择已存在的离线包";
  if (!HasZipExtension(package)) return "请选择zip格式的离线安装包";
  return std::nullopt;
}

std::optional<std::string> CheckImportInput(const std::filesystem::path& package,
                                            const std::string& installFolder) {
  if (std::optional<std::string> problem = CheckImportPackage(package)) return problem;
  if (installFolder.empty()) return "请输入安装目录";
  const std::filesystem::path folder = platform::PathFromUtf8(installFolder);
  std::error_code ec;
  CreateParentFolders(folder);
  if (!std::filesystem::is_directory(folder, ec)) return "安装的目录不存在";
  return std::nullopt;
}

void RunOfflineImport(const UpdateEnvironment& env, OfflineImportTask& task) {
  const UpdateLock lock(env.downloadFolder);
  // When another update or import holds the lock, the result is already non-OK, so the loop below
  // runs no step.
  ResultCode result = lock.RefuseIfBusy(task.context);
  // An import signs the developer out: the package's developer may be another one.
  task.context.signOutAfter = true;
  for (const Step step : kSteps) {
    if (result != ResultOk) break;
    result = step(env, task);
  }
  // A copy that stopped half-way is undone: the old build stays whole.
  if (result != ResultOk && task.context.CopyBegun()) {
    RecoverUnfinishedCopy(env.store, task.installFolder);
  }
  task.result = result;
  if (result == ResultOk && HandsOverToUpdater(task.context)) return;

  std::string text;
  if (result != ResultOk) {
    // A step's own reason wins; otherwise the general import failure text is shown.
    text = task.context.updateFailText.empty() ? Tr("导入离线安装包失败，请稍后再试")
                                               : task.context.updateFailText;
  }
  env.window.Send({MessageId::TaskFinished, text, result});
}

}  // namespace devbench
