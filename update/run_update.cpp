#include "update/run_update.h"

#include "core/translator.h"
#include "platform/shared_folders.h"
#include "update/copy_journal.h"
#include "update/difference.h"
#include "update/download.h"
#include "update/install.h"
#include "update/manifest.h"
#include "update/mark_damaged.h"
#include "update/update_lock.h"

namespace devbench {
namespace {

constexpr UpdateStep kSteps[] = {
    {ReadLocalManifest, true, true},
    {ReadCloudManifest, true, true},
    {CompareManifests, false, true},
    {MarkDamagedFiles, true, true},
    {BuildDifferenceDescription, true, true},
    {UploadDifference, true, true},
    {ParseDownloadUris, true, true},
    {DownloadFiles, true, true},
    {VerifyDownloads, true, true},
    {RemoveOldVersion, true, true},
    {CopyIntoInstallation, true, false},
    {SaveLocalManifest, true, false},
    {RunMarkedFiles, true, false},
    {SelfUpdate, true, false},
};

}  // namespace

std::span<const UpdateStep> UpdateSteps() { return kSteps; }

ResultCode RunUpdateSteps(const UpdateEnvironment& env, UpdateContext& context,
                          std::span<const UpdateStep> steps) {
  for (const UpdateStep& step : steps) {
    // The download folder is made between reading the installed and the new manifest.
    if (step.run == ReadCloudManifest) {
      context.tempDir = env.downloadFolder;
      platform::MakeSharedFolder(context.tempDir);
    }
    if (!step.cancellableAfter && env.installing) env.installing->store(true);
    const ResultCode result = step.run(env, context);
    if (step.resultCounts && result != ResultOk) {
      // A copy that stopped half-way is undone: the old build stays whole. Only this run's copy:
      // a preview holds no lock, and another process's copy may be under way.
      if (context.CopyBegun()) UndoFailedCopy(env);
      return result;
    }
    if (step.cancellableAfter && env.Cancelled()) return CancelledUpdate(context);
  }
  return ResultOk;
}

void RunUpdate(const UpdateEnvironment& env, UpdateContext& context) {
  context.updateFailText = Tr("更新失败，请稍后再试");
  const UpdateLock lock(env.downloadFolder);
  context.updateResult = lock.RefuseIfBusy(context);
  if (context.updateResult == ResultOk) context.updateResult = RunUpdateSteps(env, context, kSteps);
  env.window.Send({MessageId::UpdateFinished,
                   context.updateResult == ResultOk ? std::string() : context.updateFailText,
                   context.updateResult});
}

}  // namespace devbench
