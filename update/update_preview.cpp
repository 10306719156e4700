#include "update/update_preview.h"

#include <algorithm>

#include "core/translator.h"
#include "update/difference.h"
#include "update/download.h"
#include "update/install.h"
#include "update/partial_download.h"
#include "update/run_update.h"

namespace devbench {
namespace {

// Whole in the download folder, where the download would take it from.
bool IsCached(const FileEntry& entry, std::uint64_t& bytes) {
  const std::optional<std::filesystem::path> copy = CompletedCopy(entry.tempPath, entry.hash);
  if (!copy) return false;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(*copy, ec);
  if (!ec) bytes += size;
  return true;
}

bool SetupWouldRun(const UpdateEnvironment& env, const UpdateContext& context) {
  const bool fetched = std::any_of(context.files.begin(), context.files.end(), [](auto& entry) {
    return entry.NeedsDownload() && IsSetupProgram(entry.tempPath);
  });
  std::error_code ec;
  return fetched || std::filesystem::exists(SetupProgramPath(env, context), ec);
}

}  // namespace

ResultCode PreviewUpdate(const UpdateEnvironment& env, UpdateContext& context,
                         UpdatePreview& preview) {
  context.updateFailText = Tr("更新失败，请稍后再试");
  const std::span<const UpdateStep> steps = UpdateSteps();
  const auto download = std::find_if(
      steps.begin(), steps.end(), [](const UpdateStep& step) { return step.run == DownloadFiles; });
  const auto before = static_cast<std::size_t>(download - steps.begin());
  if (const ResultCode r = RunUpdateSteps(env, context, steps.first(before)); r != ResultOk) {
    return r;
  }

  preview = UpdatePreview{};
  for (const FileEntry& entry : context.files) {
    if (entry.state == FileState::LocalOnly) preview.remove.push_back(&entry);
    if (!entry.NeedsDownload()) continue;
    (IsCached(entry, preview.cachedBytes) ? preview.cached : preview.fetch).push_back(&entry);
    (entry.state == FileState::New ? preview.add : preview.replace).push_back(&entry);
    if (entry.op && !IsSetupProgram(entry.tempPath)) preview.run.push_back(&entry);
    if (entry.isSelf && !preview.handOver) preview.handOver = &entry;
  }
  preview.uninstaller = !env.store.Values().sdk_version.empty();
  preview.setup = SetupWouldRun(env, context);
  return ResultOk;
}

}  // namespace devbench
