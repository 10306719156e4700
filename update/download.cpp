#include "update/download.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "account/http_request.h"
#include "core/log.h"
#include "core/translator.h"
#include "update/digest_match.h"
#include "update/uri_escape.h"
#include "util/folders.h"
#include "util/md5.h"

namespace devbench {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

bool IsCached(const FileEntry& entry) {
  std::error_code ec;
  return std::filesystem::is_regular_file(entry.tempPath, ec) &&
         DigestMatches(FileMd5Hex(entry.tempPath), entry.hash);
}

// Sends a progress line only when its text changes: the window sees the same lines, and a fast
// transfer does not wait on the window a thousand times per percent. Goes on until the transfer
// is aborted.
ProgressFunction ProgressReporter(const UpdateEnvironment& env, FileEntry& entry) {
  return [&env, &entry, lastPercent = -1](std::int64_t now, std::int64_t total) mutable {
    if (env.TransferAborted()) return false;
    const std::optional<int> percent = ProgressPercent(now, total);
    if (!percent || *percent == lastPercent) return true;
    lastPercent = *percent;
    FileProgress& progress = entry.progress;
    progress.progressText =
        FormatText(Tr("已下载%d/%d,当前正在下载%s(%d%s)..."),
                   {std::to_string(progress.done), std::to_string(progress.total),
                    progress.displayText, std::to_string(*percent), "%"});
    env.window.Send({MessageId::Progress, progress.progressText, ResultOk, &progress});
    return true;
  };
}

ResultCode DownloadFailed(UpdateContext& context, const FileEntry& entry,
                          const std::error_code& writeError) {
  WriteLog(entry.path + "/" + entry.name + "下载失败", writeError);
  context.updateFailText = FormatText(Tr("%s/%s下载失败"), {entry.path, entry.name});
  return ResultDownloadFailed;
}

}  // namespace

ResultCode DownloadFiles(const UpdateEnvironment& env, UpdateContext& context) {
  ReportStep(env, context, "开始下载需更新的文件...");
  context.updateFailText = Tr("下载更新文件失败");
  std::string token;
  if (ResultCode r = UpdateServiceToken(env, token, context.updateFailText); r != ResultOk) {
    return r;
  }

  HttpSession session;
  int total = 0;
  for (const FileEntry& entry : context.files) total += entry.NeedsDownload() ? 1 : 0;
  int done = 0;
  for (FileEntry& entry : context.files) {
    if (env.Cancelled()) return CancelledUpdate(context);
    if (!entry.NeedsDownload()) continue;
    if (IsCached(entry)) {
      SendStepText(env, context,
                   FormatText(Tr("已下载%d/%d,检测到文件(%s)本地已缓存，将不再重新下载"),
                              {std::to_string(done), std::to_string(total), entry.name}));
      ++done;
      continue;
    }

    CreateParentFolders(entry.tempPath);
    CreateParentFolders(entry.installPath);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(entry.tempPath.c_str(), "wbe"));
    if (!file) {
      context.updateFailText = FormatText(Tr("文件%s/%s写入失败"), {entry.path, entry.name});
      return ResultFailed;
    }
    entry.progress =
        FileProgress{0, entry.path + "/" + entry.name, {}, entry.progress.logRow, total, done};

    HttpRequest request;
    request.kind = RequestKind::UpdateFileDownload;
    request.url = EscapeUriPath(entry.uri) + "?accessToken=" + token;
    request.cookieFile = env.cookieFile;
    request.progress = ProgressReporter(env, entry);
    std::error_code writeError;
    const WriteFunction write = [&](const char* data, std::size_t size) {
      const std::size_t written = std::fwrite(data, 1, size, file.get());
      entry.progress.bytesWritten += written;
      if (written != size) writeError = {errno, std::generic_category()};
      return written == size;
    };
    ResultCode result = session.Download(request, write);
    // A full disk may only show when the buffered tail is written out.
    if (std::fclose(file.release()) != 0 && !writeError) {
      writeError = {errno, std::generic_category()};
      result = ResultDownloadFailed;
    }
    if (env.TransferAborted()) return CancelledUpdate(context);
    if (result != ResultOk) return DownloadFailed(context, entry, writeError);
    ++done;
  }
  return ResultOk;
}

ResultCode VerifyDownloads(const UpdateEnvironment& env, UpdateContext& context) {
  ReportStep(env, context, "开始校验文件的MD5...");
  for (const FileEntry& entry : context.files) {
    if (env.Cancelled()) return CancelledUpdate(context);
    if (!entry.NeedsDownload()) continue;
    const std::string digest = FileMd5Hex(entry.tempPath);
    SendStepText(env, context,
                 FormatText(Tr("正在校验文件%s/%s的MD5..."), {entry.path, entry.name}));
    if (!DigestMatches(digest, entry.hash)) {
      WriteLog(entry.tempPath.string() + "的MD5校验失败失败!");
      context.updateFailText = FormatText(Tr("%s/%s的MD5校验失败失败"), {entry.path, entry.name});
      return ResultMd5Mismatch;
    }
  }
  return ResultOk;
}

}  // namespace devbench
