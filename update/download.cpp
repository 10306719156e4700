#include "update/download.h"

#include <algorithm>

#include "core/log.h"
#include "core/translator.h"
#include "update/digest_match.h"
#include "update/download_batch.h"
#include "update/mirror_source.h"
#include "util/md5.h"

namespace devbench {
namespace {

// More connections than this gain nothing on any link we know of and only load the server.
constexpr int kMaxConnections = 16;

}  // namespace

int DownloadConnections(const ConfigValues& config) {
  return std::clamp(config.connections, 1, kMaxConnections);
}

ResultCode DownloadFiles(const UpdateEnvironment& env, UpdateContext& context) {
  ReportStep(env, context, "开始下载需更新的文件...");
  context.updateFailText = Tr("下载更新文件失败");
  std::string token;
  if (ResultCode r = UpdateServiceToken(env, token, context.updateFailText); r != ResultOk) {
    return r;
  }
  const ConfigValues config = env.store.Values();
  DownloadBatch::Options options;
  options.connections = DownloadConnections(config);
  options.mirror = ParseMirrorAddress(config.mirror_url);
  if (!config.mirror_url.empty() && !options.mirror) {
    // Not the text itself: an address may carry a password, and the log is no place for it.
    WriteLog("[DOWNLOAD] mirror_url无效，直接从厂商下载");
  }
  DownloadBatch batch(env, context, std::move(token), std::move(options));
  return batch.Run();
}

ResultCode VerifyDownloads(const UpdateEnvironment& env, UpdateContext& context) {
  ReportStep(env, context, "开始校验文件的MD5...");
  ProgressCount count;
  count.filesTotal =
      static_cast<std::size_t>(std::count_if(context.files.begin(), context.files.end(),
                                             [](const FileEntry& e) { return e.NeedsDownload(); }));
  for (const FileEntry& entry : context.files) {
    if (env.Cancelled()) return CancelledUpdate(context);
    if (!entry.NeedsDownload()) continue;
    // A file the download fetched was read and digested once it was whole, while the rest were
    // still on their way.
    const std::string digest =
        entry.fetchedDigest.empty() ? FileMd5Hex(entry.tempPath) : entry.fetchedDigest;
    SendStepText(env, context,
                 FormatText(Tr("正在校验文件%s/%s的MD5..."), {entry.path, entry.name}), count);
    ++count.filesDone;
    if (!DigestMatches(digest, entry.hash)) {
      WriteLog(entry.tempPath.string() + "的MD5校验失败失败!");
      context.updateFailText = FormatText(Tr("%s/%s的MD5校验失败失败"), {entry.path, entry.name});
      return ResultMd5Mismatch;
    }
  }
  return ResultOk;
}

}  // namespace devbench
