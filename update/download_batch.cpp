#include "update/download_batch.h"

#include <algorithm>

#include "account/network_settings.h"
#include "core/log.h"
#include "core/translator.h"
#include "update/digest_match.h"
#include "update/mirror_copy.h"
#include "update/partial_download.h"
#include "update/uri_escape.h"
#include "util/md5.h"

namespace devbench {

namespace {

// A mirror that gives less than this for a while leaves the file to the vendor: a share on a
// slow VPN, a server that is overloaded. Under a bandwidth limit each transfer gets its share
// of the limit, and only far less than that counts as slow.
constexpr std::int64_t kMirrorMinimumRate = 64 * 1024;
constexpr std::chrono::seconds kMirrorSlowTime{10};

std::int64_t MirrorMinimumRate(const ReceivePacer& pacer, std::size_t connections) {
  if (!pacer.Limited()) return kMirrorMinimumRate;
  const std::int64_t share = pacer.BytesPerSecond() / static_cast<std::int64_t>(connections);
  return std::clamp<std::int64_t>(share / 4, 1, kMirrorMinimumRate);
}

std::string EntryName(const FileEntry& entry) { return entry.path + "/" + entry.name; }

}  // namespace

struct DownloadBatch::ActiveFile {
  ActiveFile(std::size_t index, FileEntry& entry, bool fromMirror)
      : index(index), entry(entry), partial(entry.tempPath, entry.hash), fromMirror(fromMirror) {}

  std::size_t index;
  FileEntry& entry;
  PartialDownload partial;
  bool fromMirror;
};

DownloadBatch::DownloadBatch(const UpdateEnvironment& env, UpdateContext& context,
                             std::string token, Options options)
    : env_(env),
      context_(context),
      token_(std::move(token)),
      options_(std::move(options)),
      connections_(static_cast<std::size_t>(std::max(options_.connections, 1))),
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
    if (TakeFromMirrorFolder(entry)) {
      ++done_;
      continue;
    }
    if (!StartFile(index, true, AskMirror(entry))) stopStarting_ = true;
  }
}

bool DownloadBatch::AskMirror(const FileEntry& entry) const {
  // Only a digest can name an object: any other text from the manifest never reaches a path or
  // an address of the mirror.
  return options_.mirror && !mirrorHealth_.GivenUp() && IsDigestText(entry.hash);
}

bool DownloadBatch::TakeFromMirrorFolder(FileEntry& entry) {
  if (!AskMirror(entry) || !options_.mirror->Local()) return false;
  folders_.MakeParentOf(entry.tempPath);
  folders_.MakeParentOf(entry.installPath);
  const PartialDownload partial(entry.tempPath, entry.hash);
  const std::string why = CopyMirrorObject(options_.mirror->ObjectPath(entry.hash),
                                           partial.PartPath(), entry.hash, entry.fetchedDigest);
  if (!why.empty()) {
    MirrorFailed(entry, why);
    return false;
  }
  if (const std::error_code error = partial.Commit()) {
    entry.fetchedDigest.clear();
    MirrorFailed(entry, error.message());
    return false;
  }
  mirrorHealth_.Served();
  std::error_code ignored;
  const std::uintmax_t size = std::filesystem::file_size(entry.tempPath, ignored);
  received_ += ignored ? 0 : size;
  entry.progress =
      FileProgress{ignored ? 0 : size, EntryName(entry), {}, entry.progress.logRow, total_, done_};
  ReportProgress(entry, 100);
  return true;
}

// The vendor is asked instead, and the log says why; once most files failed, the mirror is not
// asked again in this update.
void DownloadBatch::MirrorFailed(const FileEntry& entry, const std::string& why) {
  WriteLog(EntryName(entry) + "未能从镜像取得（" + why + "），改从厂商下载");
  if (mirrorHealth_.Failed()) {
    WriteLog("镜像有" + std::to_string(mirrorHealth_.FailedFiles()) +
             "个文件未能取得，本次其余文件直接从厂商下载");
  }
}

// A copy that an earlier attempt completed: under the file's own name, or still under its part
// name when that attempt stopped after the last byte but before the rename.
bool DownloadBatch::TakeCachedCopy(const FileEntry& entry) const {
  const PartialDownload partial(entry.tempPath, entry.hash);
  if (!listing_.MayHold(entry.tempPath) && !listing_.MayHold(partial.PartPath())) return false;
  const std::optional<std::filesystem::path> copy = CompletedCopy(entry.tempPath, entry.hash);
  if (!copy) return false;
  return *copy == entry.tempPath || !partial.Commit();
}

void DownloadBatch::RemoveStalePartFiles() {
  std::vector<PartTarget> targets;
  for (const FileEntry& entry : context_.files) {
    if (entry.NeedsDownload()) targets.push_back({entry.tempPath, entry.hash});
  }
  listing_ = RemoveStaleParts(targets);
}

bool DownloadBatch::StartFile(std::size_t index, bool resume, bool fromMirror) {
  FileEntry& entry = context_.files[index];
  folders_.MakeParentOf(entry.tempPath);
  folders_.MakeParentOf(entry.installPath);
  auto file = std::make_unique<ActiveFile>(index, entry, fromMirror);
  // A part file the folder did not hold is started afresh, without asking its size; once
  // opened it is there, for a second attempt (the vendor after the mirror) to continue.
  resume = resume && listing_.MayHold(file->partial.PartPath());
  if (const std::error_code error = file->partial.Open(resume)) {
    WriteLog(file->partial.PartPath().string() + "创建失败", error);
    Fail(index, ResultFailed, FormatText(Tr("文件%s/%s写入失败"), {entry.path, entry.name}));
    return false;
  }
  listing_.AddFile(file->partial.PartPath());
  entry.progress = FileProgress{0, EntryName(entry), {}, entry.progress.logRow, total_, done_};

  HttpRequest request;
  if (fromMirror) {
    // The mirror is no service of the vendor's: neither the token nor the session go to it.
    request.kind = RequestKind::MirrorFileDownload;
    request.url = options_.mirror->ObjectUrl(entry.hash);
    request.minimumRate = MirrorMinimumRate(pacer_, connections_);
    request.minimumRateTime = kMirrorSlowTime;
  } else {
    request.kind = RequestKind::UpdateFileDownload;
    request.url = EscapeUriPath(entry.uri) + "?accessToken=" + token_;
    request.cookieFile = env_.cookieFile;
  }
  request.network = network_;
  request.pacer = &pacer_;
  request.progress = ProgressReporter(*file);
  const WriteFunction store = file->partial.Attach(request);
  if (request.resumeFrom) {
    WriteLog(EntryName(entry) + "从第" + std::to_string(*request.resumeFrom) + "字节继续下载");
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
    ReportProgress(file.entry, *percent);
    return true;
  };
}

void DownloadBatch::ReportProgress(FileEntry& entry, int percent) {
  FileProgress& progress = entry.progress;
  progress.done = done_;
  progress.progressText = FormatText(Tr("已下载%d/%d,当前正在下载%s(%d%s)..."),
                                     {std::to_string(progress.done), std::to_string(progress.total),
                                      progress.displayText, std::to_string(percent), "%"});
  env_.window.Send({MessageId::Progress, progress.progressText, ResultOk, &progress, Count()});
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
  if (file->fromMirror && !writeError) {
    FinishFromMirror(*file, result, finished.reason);
    return;
  }
  if (NeedsWholeFile(*file, result)) {
    WriteLog(EntryName(entry) + "无法继续下载，重新下载整个文件");
    StartFile(file->index, false, file->fromMirror);
    return;
  }
  if (result != ResultOk) {
    if (writeError) {
      WriteLog(EntryName(entry) + "下载失败", writeError);
    } else {
      WriteLog(EntryName(entry) + "下载失败: " + finished.reason);
    }
    Fail(file->index, ResultDownloadFailed,
         FormatText(Tr("%s/%s下载失败"), {entry.path, entry.name}));
    return;
  }
  Complete(*file);
}

// Whatever went wrong with the mirror's copy, the vendor gives the file: it continues what the
// mirror sent when the transfer broke off, and starts afresh when the content was wrong.
void DownloadBatch::FinishFromMirror(const ActiveFile& file, ResultCode result,
                                     const std::string& why) {
  FileEntry& entry = file.entry;
  if (result == ResultOk) {
    std::string digest = file.partial.Digest();
    if (DigestMatches(digest, entry.hash)) {
      mirrorHealth_.Served();
      entry.fetchedDigest = std::move(digest);
      Complete(file);
      return;
    }
    MirrorFailed(entry, "内容与厂商给出的MD5不符");
  } else {
    MirrorFailed(entry, why);
  }
  StartFile(file.index, result != ResultOk, false);
}

void DownloadBatch::Complete(const ActiveFile& file) {
  FileEntry& entry = file.entry;
  if (entry.fetchedDigest.empty()) {
    // A file written whole by this attempt is not read again; one that was not is read here when
    // it must be checked before it takes its name, else in the background.
    std::string digest = options_.checkBeforeNaming ? file.partial.Digest()
                                                    : file.partial.WrittenDigest().value_or("");
    if (options_.checkBeforeNaming && !DigestMatches(digest, entry.hash)) {
      // Never under the name that promises this digest; the next attempt starts afresh.
      WriteLog(file.partial.PartPath().string() + "的MD5校验失败失败!");
      std::error_code ignored;
      std::filesystem::remove(file.partial.PartPath(), ignored);
      Fail(file.index, ResultMd5Mismatch,
           FormatText(Tr("%s/%s的MD5校验失败失败"), {entry.path, entry.name}));
      return;
    }
    entry.fetchedDigest = std::move(digest);
  }
  if (const std::error_code error = file.partial.Commit()) {
    WriteLog(entry.tempPath.string() + "写入失败", error);
    entry.fetchedDigest.clear();
    Fail(file.index, ResultFailed, FormatText(Tr("文件%s/%s写入失败"), {entry.path, entry.name}));
    return;
  }
  if (entry.fetchedDigest.empty()) digests_.Add(entry);
  ++done_;
}

// What an earlier attempt left may not belong to this file after all, or the server may not
// continue it: such a file is fetched once more from its first byte before anything is decided.
bool DownloadBatch::NeedsWholeFile(const ActiveFile& file, ResultCode result) {
  const PartialDownload& partial = file.partial;
  if (result != ResultOk) return partial.ResumeRefused();
  return partial.Resumed() && !DigestMatches(partial.Digest(), file.entry.hash);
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
