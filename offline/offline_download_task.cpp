#include "offline/offline_download_task.h"

#include <curl/curl.h>

#include "account/answer_deadline.h"
#include "account/http_request.h"
#include "account/network_settings.h"
#include "account/receive_pacer.h"
#include "core/log.h"
#include "core/translator.h"
#include "offline/disk_space.h"
#include "platform/folders.h"
#include "update/partial_download.h"
#include "update/uri_escape.h"
#include "util/md5.h"

namespace devbench {
namespace {

std::string DownloadingText(int percent) {
  return FormatText(Tr("请稍等，文件正在下载(%d%s)..."), {std::to_string(percent), "%"});
}

}  // namespace

std::filesystem::path DefaultOfflineCookieFile() {
  return platform::CommonAppDataFolder() / "tarnvale" / "sdk" / "cookie_file.dat";
}

std::optional<std::string> CheckDownloadPath(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path();
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
    return "请选择有效的文件存放目录";
  }
  const std::filesystem::path name = file.filename();
  if (name.empty() || name == "." || name == ".." || std::filesystem::is_directory(file, ec)) {
    return "请输入有效的文件名";
  }
  return std::nullopt;
}

std::string DownloadFailureText(ResultCode result) {
  switch (result) {
    case ResultOk:
      return {};
    case ResultConnectFailed:
      return "网络超时";
    case ResultTokenInvalid:
      return "用户信息已过期，请重新登录账户";
    case ResultDownloadFailed:
      return "下载文件失败";
    case ResultMd5Mismatch:
      return "文件校验MD5失败";
    case ResultFileCreateFailed:
      return "文件创建失败";
    default:
      return "下载离线安装包失败，请稍后再试";
  }
}

OfflineDownloadTask::OfflineDownloadTask(std::filesystem::path file, std::string sdkVersion)
    : file_(std::move(file)), sdkVersion_(std::move(sdkVersion)) {}

void OfflineDownloadTask::Run(const OfflineDownloadEnvironment& env) {
  using Step = ResultCode (OfflineDownloadTask::*)(const OfflineDownloadEnvironment&);
  static constexpr Step kSteps[] = {&OfflineDownloadTask::FetchPackageInfo,
                                    &OfflineDownloadTask::DownloadPackage,
                                    &OfflineDownloadTask::CheckPackageDigest};
  ResultCode result = ResultOk;
  for (Step step : kSteps) {
    result = (this->*step)(env);
    // An abandoned task starts nothing more: the next step could open the login dialog.
    if (Abandoned()) return;
    if (result != ResultOk) break;
  }
  result_ = result;
  if (result != ResultOk && failText_.empty()) failText_ = Tr(DownloadFailureText(result));
  env.dialog.Send(
      {MessageId::TaskFinished, result == ResultOk ? std::string() : failText_, result});
}

ResultCode OfflineDownloadTask::FetchPackageInfo(const OfflineDownloadEnvironment& env) {
  ShowProgress(env, Tr("正在获取最新离线包URI..."));
  std::string token;
  if (ResultCode r = env.account.GetValidAccessToken(token); r != ResultOk) return r;

  HttpRequest request;
  request.kind = RequestKind::OfflinePackageInfo;
  // Appended as they are: tokens and version texts hold nothing a query would need escaped.
  request.url = env.store.Values().download_offline_package_url + "?accessToken=" + token +
                "&sdkVersion=" + sdkVersion_;
  request.cookieJar = env.cookieFile;
  request.progress = [this](std::int64_t, std::int64_t) { return !Abandoned(); };
  request.deadline = AnswerDeadline(env.store.Values());
  request.network = ConfiguredNetwork(env.store.Values());
  std::string answer;
  if (ResultCode r = PerformPackageInfoRequest(request, answer); r != ResultOk) return r;
  return ParsePackageInfo(answer, package_);
}

// The address carries the access token, and the answer the digest the package is checked
// against: a plain "http://" address is asked over TLS first, and in the clear only when no TLS
// connection can be made there.
ResultCode OfflineDownloadTask::PerformPackageInfoRequest(HttpRequest& request,
                                                          std::string& answer) const {
  constexpr std::string_view kPlain = "http://";
  if (!request.url.starts_with(kPlain)) return PerformTextRequest(request, answer);
  const std::string plainUrl = request.url;
  request.url = "https://" + plainUrl.substr(kPlain.size());
  int transferCode = CURLE_OK;
  const ResultCode result = PerformTextRequest(request, answer, &transferCode);
  if (transferCode == CURLE_OK || Abandoned()) return result;
  // Without the query: it holds the access token.
  WriteLog("警告：无法通过HTTPS连接" + request.url.substr(0, request.url.find('?')) +
           "，改用不加密的HTTP");
  request.url = plainUrl;
  answer.clear();
  return PerformTextRequest(request, answer);
}

ResultCode OfflineDownloadTask::DownloadPackage(const OfflineDownloadEnvironment& env) {
  ShowProgress(env, DownloadingText(0));
  RemoveStaleParts({{file_, package_.digest}});
  // A transfer stopped after the last byte but before the rename left the whole package behind;
  // asking the server for the bytes after the last one could only be refused.
  const PartialDownload partial(file_, package_.digest);
  const std::string digest = FileMd5Hex(partial.PartPath());
  partComplete_ = !digest.empty() && digest == package_.digest;
  if (partComplete_) return ResultOk;
  return FetchPackage(env, true);
}

ResultCode OfflineDownloadTask::FetchPackage(const OfflineDownloadEnvironment& env, bool resume) {
  std::string token;
  if (ResultCode r = env.account.GetValidAccessToken(token); r != ResultOk) return r;

  PartialDownload partial(file_, package_.digest);
  if (partial.Open(resume)) return ResultFileCreateFailed;
  HttpRequest request;
  request.kind = RequestKind::OfflinePackageDownload;
  request.url = EscapeUriPath(package_.uri) + "?accessToken=" + token;
  request.cookieFile = env.cookieFile;
  const ConfigValues config = env.store.Values();
  request.network = ConfiguredNetwork(config);
  ReceivePacer pacer = ReceivePacer::FromKilobytes(config.max_kbps);
  request.pacer = &pacer;
  // A line only when the percentage changes: the dialog shows the same, and a fast transfer
  // does not wait on the window thousands of times.
  request.progress = [this, &env, &partial, lastPercent = -1](std::int64_t now,
                                                              std::int64_t total) mutable {
    const std::optional<int> percent = ProgressPercent(now, total, partial.ResumedFrom());
    if (percent && *percent != lastPercent) {
      lastPercent = *percent;
      const auto before = static_cast<std::uint64_t>(partial.ResumedFrom());
      ShowProgress(env, DownloadingText(*percent),
                   {0, 0, before + static_cast<std::uint64_t>(now),
                    before + static_cast<std::uint64_t>(total)});
    }
    return !Abandoned();
  };
  // A package the disk cannot hold is refused before its first byte is written.
  request.beforeBody = [this](const ResponseStart& start) {
    const std::optional<std::uint64_t> room = FreeBytes(file_.parent_path());
    if (start.announced < 0 || !room || static_cast<std::uint64_t>(start.announced) <= *room) {
      return true;
    }
    failText_ = NoRoomText(static_cast<std::uint64_t>(start.announced), *room);
    WriteLog(file_.string() + "需要" + std::to_string(start.announced) + "字节，磁盘空间不足");
    return false;
  };
  const WriteFunction write = partial.Attach(request);
  if (request.resumeFrom) {
    WriteLog(file_.string() + "从第" + std::to_string(*request.resumeFrom) + "字节继续下载");
  }

  HttpSession session;
  ResultCode result = session.Download(request, write);
  if (partial.Close() && result == ResultOk) result = ResultDownloadFailed;
  if (!failText_.empty()) return ResultFileCreateFailed;
  resumed_ = partial.Resumed();
  if (result != ResultOk && partial.ResumeRefused() && !Abandoned()) {
    WriteLog(file_.string() + "无法继续下载，重新下载整个文件");
    return FetchPackage(env, false);
  }
  return result;
}

ResultCode OfflineDownloadTask::CheckPackageDigest(const OfflineDownloadEnvironment& env) {
  ShowProgress(env, Tr("正在校验离线安装包的MD5..."));
  // Compared exactly as the service announces it: its digests are lower-case hexadecimal, and
  // an unreadable file (empty digest) never passes.
  const PartialDownload partial(file_, package_.digest);
  const auto matches = [&] {
    const std::string digest = FileMd5Hex(partial.PartPath());
    return !digest.empty() && digest == package_.digest;
  };
  bool matched = partComplete_ || matches();
  if (!matched && resumed_ && !Abandoned()) {
    // What an earlier attempt left may not have been this package after all.
    WriteLog(file_.string() + "无法继续下载，重新下载整个文件");
    if (ResultCode r = FetchPackage(env, false); r != ResultOk) return r;
    ShowProgress(env, Tr("正在校验离线安装包的MD5..."));
    matched = matches();
  }
  if (!matched) {
    WriteLog(file_.string() + "的MD5校验失败失败!");
    return ResultMd5Mismatch;
  }
  if (const std::error_code error = partial.Commit()) {
    WriteLog(file_.string() + "写入失败", error);
    return ResultFileCreateFailed;
  }
  return ResultOk;
}

void OfflineDownloadTask::ShowProgress(const OfflineDownloadEnvironment& env,
                                       const std::string& text, const ProgressCount& count) const {
  if (!Abandoned()) env.dialog.Send({MessageId::StepText, text, ResultOk, nullptr, count});
}

}  // namespace devbench
