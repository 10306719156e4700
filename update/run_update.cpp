#include "update/run_update.h"

#include "core/translator.h"
#include "update/copy_journal.h"
#include "update/difference.h"
#include "update/download.h"
#include "update/install.h"
#include "update/manifest.h"
#include "update/update_lock.h"

namespace devbench {
namespace {

using Step = ResultCode (*)(const UpdateEnvironment&, UpdateContext&);

struct StepSpec {
  Step run;
  bool resultCounts;      // the comparison never fails
  bool cancellableAfter;  // from the copy on, the update runs to its end
};

constexpr StepSpec kSteps[] = {
    {ReadLocalManifest, true, true},  {ReadCloudManifest, true, true},
    {CompareManifests, false, true},  {BuildDifferenceDescription, true, true},
    {UploadDifference, true, true},   {ParseDownloadUris, true, true},
    {DownloadFiles, true, true},      {VerifyDownloads, true, true},
    {RemoveOldVersion, true, true},   {CopyIntoInstallation, true, false},
    {SaveLocalManifest, true, false}, {RunMarkedFiles, true, false},
    {SelfUpdate, true, false},
};

ResultCode RunSteps(const UpdateEnvironment& env, UpdateContext& context) {
  const UpdateLock lock(env.downloadFolder);
  if (const ResultCode busy = lock.RefuseIfBusy(context); busy != ResultOk) return busy;
  for (const StepSpec& step : kSteps) {
    // The download folder is made between reading the installed and the new manifest.
    if (step.run == ReadCloudManifest) {
      context.tempDir = env.downloadFolder;
      std::error_code ignored;
      std::filesystem::create_directories(context.tempDir, ignored);
    }
    if (!step.cancellableAfter && env.installing) env.installing->store(true);
    const ResultCode result = step.run(env, context);
    if (step.resultCounts && result != ResultOk) {
      // A copy that stopped half-way is undone: the old build stays whole.
      UndoFailedCopy(env);
      return result;
    }
    if (step.cancellableAfter && env.Cancelled()) return CancelledUpdate(context);
  }
  return ResultOk;
}

}  // namespace

void RunUpdate(const UpdateEnvironment& env, UpdateContext& context) {
  context.updateFailText = Tr("更新失败，请稍后再试");
  context.updateResult = RunSteps(env, context);
  env.window.Send({MessageId::UpdateFinished,
                   context.updateResult == ResultOk ? std::string() : context.updateFailText,
                   context.updateResult});
}

}  // namespace devbench
