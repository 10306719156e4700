/*
 * Asks the update service whether a build should be offered for the chosen SDK version, and reads
 * its JSON answer into the context. CheckForUpdate gets an access token, posts the version
 * form-encoded, and maps transport failures to texts. It hands a received answer to
 * ParseCheckAnswer, which wraps ReadCheckAnswer so that a JsonCpp conversion exception becomes
 * ResultBadResponse. checkFailText starts as a general failure text and is overwritten only by
 * more specific causes; the result and that text go to the window in CheckFinished.
 */
#include "update/update_check.h"

#include <curl/curl.h>

#include "account/answer_deadline.h"
#include "account/http_request.h"
#include "account/json_text.h"
#include "account/network_settings.h"
#include "core/translator.h"
#include "util/ascii_case.h"

namespace devbench {
namespace {

constexpr int kReturnTokenInvalid = 3;

ResultCode ReadCheckAnswer(const std::string& answer, const ConfigValues& config,
                           UpdateContext& context) {
  Json::Value root;
  if (!ParseJson(answer, root)) return ResultBadResponse;
  if (!HasValue(root, "returnCode")) return ResultFailed;
  const int code = root["returnCode"].asInt();
  // The service's own message is not shown for this code: when one is present, it is replaced by a
  // text asking the user to sign in again; otherwise the general failure text stays.
  if (code == kReturnTokenInvalid) {
    if (HasValue(root, "returnMsg")) context.checkFailText = Tr("用户信息已过期，请重新登录账户");
    return ResultTokenInvalid;
  }
  if (code != 0) {
    if (HasValue(root, "returnMsg")) context.checkFailText = root["returnMsg"].asString();
    return ResultFailed;
  }
  if (!HasValue(root, "data")) return ResultFieldMissing;
  const Json::Value& data = root["data"];
  // It is stored before the members are checked, so an answer that lacks one still leaves its data
  // in the context.
  context.dataJson = StyledJson(data);
  for (const char* member : {"developerId", "sdkVersion", "changelog", "common", "private"}) {
    if (!HasValue(data, member)) {
      context.checkFailText = Tr("文件组织描述文件内容缺失");
      return ResultFieldMissing;
    }
  }
  context.developerId = data["developerId"].asString();
  context.sdkVersion = data["sdkVersion"].asString();
  context.changelog = data["changelog"].asString();

  if (config.force_update != 0) return ResultNewVersion;
  // Nothing installed through us yet: the build asked about is offered even when it is the very
  // version asked about, or a first installation could never start.
  if (config.sdk_version.empty()) return ResultNewVersion;
  if (context.chosenSdkVersion != context.sdkVersion) return ResultNewVersion;
  if (!EqualsIgnoringCase(config.developer_id, context.developerId)) return ResultNewVersion;
  return ResultOk;
}

}  // namespace

std::string ChooseSdkVersion(const std::string& installedVersion, int pickedIndex) {
  if (!installedVersion.empty()) return installedVersion;
  return pickedIndex == 1 ? "3.0.0.0" : "2.0.0.0";
}

ResultCode ParseCheckAnswer(const std::string& answer, const ConfigValues& config,
                            UpdateContext& context) {
  try {
    return ReadCheckAnswer(answer, config, context);
  } catch (const std::exception&) {
    return ResultBadResponse;  // members of types JsonCpp will not convert
  }
}

void CheckForUpdate(const UpdateEnvironment& env, UpdateContext& context) {
  context.checkFailText = Tr("对不起，检测失败，请稍后再试！");
  ResultCode result = ResultFailed;
  std::string token;
  if (ResultCode r = UpdateServiceToken(env, token, context.checkFailText); r != ResultOk) {
    result = r;
  } else {
    Json::Value json;
    json["accessToken"] = token;
    json["data"] = context.chosenSdkVersion;
    const ConfigValues config = env.store.Values();
    HttpRequest request;
    request.kind = RequestKind::UpdateCheck;
    request.url = config.check_sdk_update_url;
    request.body = "jsonData=" + FormEncode(StyledJson(json));
    request.cookieJar = env.cookieFile;
    request.cancel = env.abortTransfer;
    request.deadline = AnswerDeadline(config);
    request.network = ConfiguredNetwork(config);
    std::string answer;
    int curlCode = CURLE_OK;
    result = PerformTextRequest(request, answer, &curlCode);
    if (result == ResultOk) {
      result = ParseCheckAnswer(answer, config, context);
    } else if (curlCode == CURLE_COULDNT_RESOLVE_HOST) {
      context.checkFailText = Tr("解析不到主机");
    } else if (curlCode == CURLE_COULDNT_CONNECT) {
      context.checkFailText = Tr("网络超时");
    }
  }
  // An abort overrides whatever cause was found, because a cancelled request fails the same way a
  // broken one does.
  if (result != ResultOk && result != ResultNewVersion && env.TransferAborted()) {
    context.checkFailText = Tr("检测已取消");
  }
  context.checkResult = result;
  env.window.Send({MessageId::CheckFinished, context.checkFailText, result});
}

}  // namespace devbench
