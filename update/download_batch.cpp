#include "update/download_batch.h"

#include <algorithm>

#include "account/network_settings.h"
#include "core/log.h"
#include "core/translator.h"
#include "update/digest_match.h"
#include "update/partial_download.h"
#include "update/uri_escape.h"
#include "util/folders.h"
#include "util/md5.h"

namespace devbench {

struct DownloadBatch::ActiveFile {
  ActiveFile(std::size_t index, FileEntry& entry)
      : index(index), entry(entry), partial(entry.tempPath, entry.hash) {}

  std::size_t index;
  FileEntry& entry;
  PartialDownload partial;
};

DownloadBatch::DownloadBatch(const UpdateEnvironment& env, UpdateContext& context,
                             std::string token, int connections)
    : env_(env),
      context_(context),
      token_(std::move(token)),
      connections_(static_cast<std::size_t>(std::max(connections, 1))),
      network_(ConfiguredNetwork(env.store.Values())),
      pacer_(ReceivePacer::FromKilobytes(env.store.Values().max_kbps)),
      pool_(static_cast<int>(connections_)) {
  for (FileEntry& entry : context_.files) {
    total_ += entry.NeedsDownload() ? 1 : 0;
    entry.fetchedDigest.clear();
  }
}

DownloadBatch::~DownloadBatch() = default;

ResultCode DownloadBatch::Run() {
  RemoveStalePartFiles();
  FillPool();
  while (!failure_ && pool_.Running() > 0) {
    for (const HttpTransferPool::Finished& finished : pool_.WaitForFinished()) {
      if (env_.TransferAborted()) return AbortAll();
      Finish(finished);
    }
    FillPool();
  }
  if (env_.TransferAborted()) return AbortAll();
  if (failure_) {
    // Once a file has failed the update cannot succeed: the transfers still running stop now,
    // and their part files wait for the next attempt to continue them.
    StopRunning();
    context_.updateFailText = failure_->text;
    return failure_->result;
  }
  if (cancelled_) return CancelledUpdate(context_);
  digests_.Finish();
  return ResultOk;
}

void DownloadBatch::FillPool() {
  std::vector<FileEntry>& files = context_.files;
  while (!stopStarting_ && pool_.Running() < connections_ && next_ < files.size()) {
    if (env_.Cancelled()) {
      cancelled_ = stopStarting_ = true;
      return;
    }
    const std::size_t index = next_++;
    FileEntry& entry = files[index];
    if (!entry.NeedsDownload()) continue;
    if (TakeCachedCopy(entry)) {
      SendStepText(env_, context_,
                   FormatText(Tr("已下载%d/%d,检测到文件(%s)本地已缓存，将不再重新下载"),
                              {std::to_string(done_), std::to_string(total_), entry.name}),
                   Count());
      ++done_;
      continue;
    }
    if (!StartFile(index, true)) stopStarting_ = true;
  }
}

// A copy that an earlier attempt completed: under the file's own name, or still under its part
// name when that attempt stopped after the last byte but before the rename.
bool DownloadBatch::TakeCachedCopy(const FileEntry& entry) const {
  const std::optional<std::filesystem::path> copy = CompletedCopy(entry.tempPath, entry.hash);
  if (!copy) return false;
  return *copy == entry.tempPath || !PartialDownload(entry.tempPath, entry.hash).Commit();
}

void DownloadBatch::RemoveStalePartFiles() const {
  std::vector<PartTarget> targets;
  for (const FileEntry& entry : context_.files) {
    if (entry.NeedsDownload()) targets.push_back({entry.tempPath, entry.hash});
  }
  RemoveStaleParts(targets);
}

bool DownloadBatch::StartFile(std::size_t index, bool resume) {
  FileEntry& entry = context_.files[index];
  CreateParentFolders(entry.tempPath);
  CreateParentFolders(entry.installPath);
  auto file = std::make_unique<ActiveFile>(index, entry);
  if (const std::error_code error = file->partial.Open(resume)) {
    WriteLog(file->partial.PartPath().string() + "创建失败", error);
    Fail(index, ResultFailed, FormatText(Tr("文件%s/%s写入失败"), {entry.path, entry.name}));
    return false;
  }
  entry.progress =
      FileProgress{0, entry.path + "/" + entry.name, {}, entry.progress.logRow, total_, done_};

  HttpRequest request;
  request.kind = RequestKind::UpdateFileDownload;
  request.url = EscapeUriPath(entry.uri) + "?accessToken=" + token_;
  request.cookieFile = env_.cookieFile;
  request.network = network_;
  request.pacer = &pacer_;
  request.progress = ProgressReporter(*file);
  const WriteFunction store = file->partial.Attach(request);
  if (request.resumeFrom) {
    WriteLog(entry.path + "/" + entry.name + "从第" + std::to_string(*request.resumeFrom) +
             "字节继续下载");
  }
  WriteFunction write = [this, store, &progress = entry.progress](const char* data,
                                                                  std::size_t size) {
    if (!store(data, size)) return false;
    progress.bytesWritten += size;
    received_ += size;
    return true;
  };
  if (!pool_.Start(index, std::move(request), std::move(write))) {
    file->partial.Close();
    Fail(index, ResultFailed, Tr("下载更新文件失败"));
    return false;
  }
  active_[index] = std::move(file);
  return true;
}

// A line only when the text changes: the window sees the same lines, and a fast transfer does
// not wait on the window a thousand times per percent. A continued file's percentage goes on
// from where it stopped.
ProgressFunction DownloadBatch::ProgressReporter(ActiveFile& file) {
  return [this, &file, lastPercent = -1](std::int64_t now, std::int64_t total) mutable {
    if (env_.TransferAborted()) return false;
    const std::optional<int> percent = ProgressPercent(now, total, file.partial.ResumedFrom());
    if (!percent || *percent == lastPercent) return true;
    lastPercent = *percent;
    FileProgress& progress = file.entry.progress;
    progress.done = done_;
    progress.progressText =
        FormatText(Tr("已下载%d/%d,当前正在下载%s(%d%s)..."),
                   {std::to_string(progress.done), std::to_string(progress.total),
                    progress.displayText, std::to_string(*percent), "%"});
    env_.window.Send({MessageId::Progress, progress.progressText, ResultOk, &progress, Count()});
    return true;
  };
}

ProgressCount DownloadBatch::Count() const {
  return {static_cast<std::size_t>(done_), static_cast<std::size_t>(total_), received_, 0};
}

void DownloadBatch::Finish(const HttpTransferPool::Finished& finished) {
  const auto found = active_.find(finished.id);
  if (found == active_.end()) return;
  std::unique_ptr<ActiveFile> file = std::move(found->second);
  active_.erase(found);
  FileEntry& entry = file->entry;
  const std::error_code writeError = file->partial.Close();
  ResultCode result = writeError ? ResultDownloadFailed : finished.result;
  if (NeedsWholeFile(*file, result)) {
    WriteLog(entry.path + "/" + entry.name + "无法继续下载，重新下载整个文件");
    StartFile(file->index, false);
    return;
  }
  if (result != ResultOk) {
    if (writeError) {
      WriteLog(entry.path + "/" + entry.name + "下载失败", writeError);
    } else {
      WriteLog(entry.path + "/" + entry.name + "下载失败: " + finished.reason);
    }
    Fail(file->index, ResultDownloadFailed,
         FormatText(Tr("%s/%s下载失败"), {entry.path, entry.name}));
    return;
  }
  if (const std::error_code error = file->partial.Commit()) {
    WriteLog(entry.tempPath.string() + "写入失败", error);
    Fail(file->index, ResultFailed, FormatText(Tr("文件%s/%s写入失败"), {entry.path, entry.name}));
    return;
  }
  digests_.Add(entry);
  ++done_;
}

// What an earlier attempt left may not belong to this file after all, or the server may not
// continue it: such a file is fetched once more from its first byte before anything is decided.
bool DownloadBatch::NeedsWholeFile(const ActiveFile& file, ResultCode result) {
  const PartialDownload& partial = file.partial;
  if (result != ResultOk) return partial.ResumeRefused();
  return partial.Resumed() && !DigestMatches(FileMd5Hex(partial.PartPath()), file.entry.hash);
}

void DownloadBatch::Fail(std::size_t index, ResultCode result, std::string text) {
  stopStarting_ = true;
  if (failure_ && failure_->index < index) return;
  failure_ = Failure{index, result, std::move(text)};
}

void DownloadBatch::StopRunning() {
  pool_.AbortAll();
  for (auto& [index, file] : active_) file->partial.Close();
  active_.clear();
}

ResultCode DownloadBatch::AbortAll() {
  StopRunning();
  return CancelledUpdate(context_);
}

}  // namespace devbench
