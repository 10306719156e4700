/*
 * Works out what an update would do without installing anything. PreviewUpdate runs the real
 * update steps up to, but not including, the download. It then sorts the merged file list into
 * what would be fetched, found cached, added, replaced, removed and run, and PreviewSummaryText
 * turns that into lines. CheckAndPreview runs the check and the preview against a sink that keeps
 * only the check's result. It passes that result on to the window once the summary is written, so
 * the window learns of a new version together with its preview.
 */
#include "update/update_preview.h"

#include <algorithm>

#include "core/translator.h"
#include "update/copy_journal.h"
#include "update/difference.h"
#include "update/download.h"
#include "update/install.h"
#include "update/partial_download.h"
#include "update/run_update.h"
#include "update/update_check.h"

namespace devbench {
namespace {

// Whole in the download folder, where the download would take it from.
bool IsCached(const FileEntry& entry, std::uint64_t& bytes) {
  // Only a copy that CompletedCopy accepts counts as cached; if its size cannot be read, the file
  // is still counted as cached but adds no bytes.
  const std::optional<std::filesystem::path> copy = CompletedCopy(entry.tempPath, entry.hash);
  if (!copy) return false;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(*copy, ec);
  if (!ec) bytes += size;
  return true;
}

// Keeps the check's answer until the preview is ready, and drops the preview's step lines.
class HeldCheckResult : public MessageSink {
 public:
  void Send(const Message& message) override {
    if (message.id == MessageId::CheckFinished) held = message;
  }
  // It starts as a failed check, so a check that sends nothing still leaves a result to pass on.
  Message held{MessageId::CheckFinished, {}, ResultFailed};
};

}  // namespace

ResultCode PreviewUpdate(const UpdateEnvironment& env, UpdateContext& context,
                         UpdatePreview& preview) {
  context.updateFailText = Tr("更新失败，请稍后再试");
  const std::span<const UpdateStep> steps = UpdateSteps();
  const auto download = std::find_if(
      steps.begin(), steps.end(), [](const UpdateStep& step) { return step.run == DownloadFiles; });
  // The steps before DownloadFiles include uploading the difference and parsing the download URIs,
  // so the preview talks to the service just as a real update does.
  const auto before = static_cast<std::size_t>(download - steps.begin());
  if (const ResultCode r = RunUpdateSteps(env, context, steps.first(before)); r != ResultOk) {
    return r;
  }

  preview = UpdatePreview{};
  for (const FileEntry& entry : context.files) {
    if (entry.state == FileState::LocalOnly) preview.remove.push_back(&entry);
    // Each file that needs downloading goes into exactly one of cached or fetch, and into exactly
    // one of add or replace; a Changed file counts as replaced.
    if (!entry.NeedsDownload()) continue;
    (IsCached(entry, preview.cachedBytes) ? preview.cached : preview.fetch).push_back(&entry);
    (entry.state == FileState::New ? preview.add : preview.replace).push_back(&entry);
    // The setup program is left out here because the summary lists it once, through preview.setup.
    if (entry.op && !IsSetupProgram(entry.tempPath)) preview.run.push_back(&entry);
    if (entry.isSelf && !preview.handOver) preview.handOver = &entry;
  }
  preview.uninstaller = !env.store.Values().sdk_version.empty();
  preview.setup = SetupProgram(context).has_value();
  const ConfigValues installed = env.store.Values();
  if (KeepsInstalledBuild(context, installed)) preview.keptVersion = installed.sdk_version;
  return ResultOk;
}

std::string EntryText(const FileEntry& entry) {
  return entry.path.empty() ? entry.name : entry.path + "/" + entry.name;
}

std::string PreviewSummaryText(const UpdatePreview& preview) {
  std::string programs;
  auto addProgram = [&programs](const std::string& program) {
    programs += (programs.empty() ? "" : ", ") + program;
  };
  if (preview.uninstaller) addProgram("uninstall.exe");
  for (const FileEntry* entry : preview.run) addProgram(EntryText(*entry));
  if (preview.setup) addProgram("tool/devbench/setup.exe");
  std::string text =
      FormatText(Tr("下载：%s个文件需下载，%s个已在下载目录中（%s字节）"),
                 {std::to_string(preview.fetch.size()), std::to_string(preview.cached.size()),
                  std::to_string(preview.cachedBytes)}) +
      "\n" +
      FormatText(Tr("安装：替换%s个，新增%s个，删除%s个文件"),
                 {std::to_string(preview.replace.size()), std::to_string(preview.add.size()),
                  std::to_string(preview.remove.size())}) +
      "\n" + FormatText(Tr("运行：%s"), {programs.empty() ? "-" : programs});
  if (preview.handOver) {
    text += "\n" + FormatText(Tr("自我更新：交由更新程序替换%s"), {preview.handOver->name});
  }
  if (!preview.keptVersion.empty()) {
    text += "\n" + FormatText(Tr("保留：当前版本%s，更新后可回到该版本"), {preview.keptVersion});
  }
  return text;
}

void CheckAndPreview(const UpdateEnvironment& env, UpdateContext& context, std::string& summary) {
  HeldCheckResult held;
  const UpdateEnvironment quiet{
      env.store,         env.account,        held,           env.frame,
      env.cancel,        env.downloadFolder, env.cookieFile, env.releaseSingleInstance,
      env.abortTransfer, env.abandonWait,    env.installing};
  CheckForUpdate(quiet, context);
  if (context.checkResult == ResultNewVersion && env.store.Values().install_path.empty()) {
    // The preview would ask for the installation folder now; the update asks when it starts.
    summary = Tr("安装目录在更新开始时选择，然后下载并安装该版本的全部文件");
  } else if (context.checkResult == ResultNewVersion) {
    // This is a copy, so the steps the preview runs leave the caller's context as the check left
    // it; the preview's entry pointers point into this copy, and the summary is built from them
    // before the copy goes.
    UpdateContext trial = context;
    UpdatePreview preview;
    summary = PreviewUpdate(quiet, trial, preview) == ResultOk
                  ? PreviewSummaryText(preview)
                  : FormatText(Tr("无法预览更新：%s"), {trial.updateFailText});
  }
  env.window.Send(held.held);
}

}  // namespace devbench
