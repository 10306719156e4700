/*
 * Compares the installed manifest with the cloud's, then asks the service where to download what
 * differs. CompareManifests marks entries of context.files Unchanged or Changed and appends cloud
 * entries left New. BuildDifferenceDescription writes the entries still to fetch into diffJson
 * with an access token. UploadDifference posts diffJson and keeps the answer in uriReply, and
 * ParseDownloadUris gives each entry the URI returned for its hash. Each step reads the context
 * field the one before it writes.
 */
#include "update/difference.h"

#include <curl/curl.h>

#include <unordered_map>
#include <unordered_set>

#include "account/answer_deadline.h"
#include "account/http_request.h"
#include "account/json_text.h"
#include "account/network_settings.h"
#include "core/log.h"
#include "core/translator.h"
#include "platform/path_equality.h"
#include "util/ascii_case.h"

namespace devbench {
namespace {

// Lists only entries of one kind that still need downloading (0 goes under common, 1 under
// private). With no such entry nothing is appended, so files stays null rather than an empty
// array.
Json::Value PartJson(const UpdateContext& context, std::int32_t kind, const std::string& version) {
  Json::Value part;
  part["version"] = version;
  Json::Value files(Json::nullValue);
  for (const FileEntry& entry : context.files) {
    if (entry.kind != kind || !entry.NeedsDownload()) continue;
    Json::Value file;
    file["name"] = entry.name;
    file["path"] = entry.path;
    file["hash"] = entry.hash;
    files.append(file);
  }
  part["files"] = files;
  return part;
}

// Every URI failure logs the same line, keeps its own text for the user and passes its code
// through.
ResultCode UriFailure(UpdateContext& context, ResultCode code, std::string text) {
  WriteLog("获取所有需下载文件的URI失败");
  context.updateFailText = std::move(text);
  return code;
}

ResultCode AssignUris(UpdateContext& context) {
  Json::Value root;
  if (!ParseJson(context.uriReply, root)) {
    return UriFailure(context, ResultBadResponse, Tr("解析更新文件URI失败"));
  }
  if (!HasValue(root, "returnCode") || !HasValue(root, "data")) {
    return UriFailure(context, ResultFieldMissing, Tr("更新文件URI描述缺失"));
  }
  if (const int code = root["returnCode"].asInt(); code != 0) {
    // A refusal without words still says why the update stopped.
    const std::string message = HasValue(root, "returnMsg") ? root["returnMsg"].asString() : "";
    // A nonzero returnCode is returned as the ResultCode itself, so the service's number reaches
    // the caller.
    return UriFailure(context, code, message.empty() ? Tr("更新文件URI描述缺失") : message);
  }
  // Several entries may share one hash, for the same content at two paths, and each of them gets
  // the URI. A hash in the reply that no entry has changes nothing.
  for (const Json::Value& file : root["data"]["files"]) {
    const std::string hash = file["hash"].asString();
    const std::string uri = file["uri"].asString();
    for (FileEntry& entry : context.files) {
      if (entry.hash == hash) entry.uri = uri;  // digests match byte for byte here
    }
  }
  // The first entry still to download without a URI stops the update and is named by its path and
  // name.
  for (const FileEntry& entry : context.files) {
    if (entry.NeedsDownload() && entry.uri.empty()) {
      WriteLog(entry.tempPath.string() + "的下载URI缺失");
      context.updateFailText = FormatText(Tr("%s/%s的下载URI缺失"), {entry.path, entry.name});
      return ResultFieldMissing;
    }
  }
  return ResultOk;
}

}  // namespace

ResultCode CompareManifests(const UpdateEnvironment& env, UpdateContext& context) {
  ReportStep(env, context,
             context.fromKeptBuild ? "正在比对已安装的文件和保留的上一版本..."
                                   : "正在比对本地文件描述和云最新文件描述...");
  // Paths are the same file exactly when the file system says so: on Linux "kavrin.h" and
  // "KAVRIN.H" are two files, and one must never take the other's content.
  std::unordered_map<std::string, std::size_t> installedAt;
  // emplace keeps the first index for a path, so an installed manifest that lists a path twice
  // leaves the later entry LocalOnly until the pass below.
  for (std::size_t i = 0; i < context.files.size(); ++i) {
    installedAt.emplace(platform::PathKey(context.files[i].installPath), i);
  }
  std::unordered_set<std::string> listedByCloud;
  for (FileEntry& cloud : context.cloudFiles) {
    const std::string key = platform::PathKey(cloud.installPath);
    listedByCloud.insert(key);
    const auto found = installedAt.find(key);
    if (found == installedAt.end()) continue;
    FileEntry* installed = &context.files[found->second];
    // Hashes compare without case, so "AB12" and "ab12" count as the same content.
    if (EqualsIgnoringCase(installed->hash, cloud.hash)) {
      installed->state = FileState::Unchanged;
    } else {
      // The entry keeps its installPath but takes the cloud's temp path, op, isSelf and hash, so
      // later steps fetch the new content into the installed place.
      installed->state = FileState::Changed;
      installed->tempPath = cloud.tempPath;
      installed->op = cloud.op;
      installed->isSelf = cloud.isSelf;
      installed->hash = cloud.hash;
    }
    // A matched cloud entry is marked so that the append below skips it and is never added as a
    // second entry.
    cloud.state = FileState::Unchanged;
  }
  // An installed manifest that lists a file twice leaves the second entry unmatched; the file is
  // still part of the new build and must not be deleted.
  for (FileEntry& installed : context.files) {
    if (installed.state == FileState::LocalOnly &&
        listedByCloud.contains(platform::PathKey(installed.installPath))) {
      installed.state = FileState::Unchanged;
    }
  }
  // Cloud entries still New matched no installed path and join files as additions.
  for (const FileEntry& cloud : context.cloudFiles) {
    if (cloud.state == FileState::New) context.files.push_back(cloud);
  }
  return ResultOk;
}

std::string DifferenceDescriptionJson(const UpdateContext& context, const std::string& token) {
  Json::Value root;
  root["accessToken"] = token;
  root["data"]["sdkVersion"] = context.sdkVersion;
  root["data"]["common"] = PartJson(context, 0, context.commonVersion);
  root["data"]["private"] = PartJson(context, 1, context.privateVersion);
  return StyledJson(root);
}

ResultCode BuildDifferenceDescription(const UpdateEnvironment& env, UpdateContext& context) {
  ReportStep(env, context, "正在生成差异文件描述...");
  std::string token;
  if (ResultCode r = UpdateServiceToken(env, token, context.updateFailText); r != ResultOk) {
    return r;
  }
  context.diffJson = DifferenceDescriptionJson(context, token);
  return ResultOk;
}

ResultCode UploadDifference(const UpdateEnvironment& env, UpdateContext& context) {
  ReportStep(env, context, "正在上传差异文件描述并拉取文件URI...");
  std::string token;
  if (ResultCode r = UpdateServiceToken(env, token, context.updateFailText); r != ResultOk) {
    return r;
  }
  HttpRequest request;
  request.kind = RequestKind::DifferenceUpload;
  request.url = env.store.Values().upload_need_update_file_info_url;
  // The description is sent as one form-encoded field, jsonData.
  request.body = "jsonData=" + FormEncode(context.diffJson);
  request.cookieFile = env.cookieFile;
  request.cancel = env.abortTransfer;
  request.deadline = AnswerDeadline(env.store.Values());
  request.network = ConfiguredNetwork(env.store.Values());
  std::string answer;
  int curlCode = CURLE_OK;
  const ResultCode result = PerformTextRequest(request, answer, &curlCode);
  // Checked before the result, so a cancelled transfer is reported as cancelled whatever the
  // request returned.
  if (env.TransferAborted()) return CancelledUpdate(context);
  if (result != ResultOk) {
    // Only these two curl failures set their own text. Any other failure leaves updateFailText as
    // it is.
    if (curlCode == CURLE_COULDNT_RESOLVE_HOST) context.updateFailText = Tr("解析不到主机");
    if (curlCode == CURLE_COULDNT_CONNECT) context.updateFailText = Tr("网络超时");
    return result;
  }
  context.uriReply = std::move(answer);
  return ResultOk;
}

ResultCode ParseDownloadUris(const UpdateEnvironment& env, UpdateContext& context) {
  ReportStep(env, context, "正在解析差异文件URI...");
  // The jsoncpp accessors in AssignUris can throw on a value of the wrong type, such as asInt on
  // an object, and any std::exception becomes the same bad-response failure.
  try {
    return AssignUris(context);
  } catch (const std::exception&) {
    return UriFailure(context, ResultBadResponse, Tr("解析更新文件URI失败"));
  }
}

}  // namespace devbench
