#include "account/cloud_account.h"

#include "account/account_answers.h"
#include "account/answer_deadline.h"
#include "account/http_request.h"
#include "account/network_settings.h"

namespace devbench {

CloudAccount::CloudAccount(CConfigStore& store, const Clock& clock, MessageSink* frame,
                           Prompts* prompts, const std::atomic<bool>* cancel)
    : store_(store), clock_(clock), frame_(frame), prompts_(prompts), cancel_(cancel) {}

HttpRequest CloudAccount::Request(RequestKind kind, std::string url) const {
  HttpRequest request;
  request.kind = kind;
  request.url = std::move(url);
  request.cancel = cancel_;
  const ConfigValues config = store_.Values();
  request.deadline = AnswerDeadline(config);
  request.network = ConfiguredNetwork(config);
  return request;
}

ResultCode CloudAccount::RequestToken(const std::string& name, const std::string& password,
                                      DeveloperIdentity& target) const {
  return GrantToken(
      RequestKind::TokenByPassword,
      "grant_type=password&username=" + FormEncode(name) + "&password=" + FormEncode(password),
      target);
}

ResultCode CloudAccount::RefreshToken(const std::string& refreshToken,
                                      DeveloperIdentity& target) const {
  return GrantToken(RequestKind::TokenRefresh,
                    "grant_type=refresh_token&refresh_token=" + FormEncode(refreshToken), target);
}

ResultCode CloudAccount::GrantToken(RequestKind kind, std::string body,
                                    DeveloperIdentity& target) const {
  const ConfigValues config = store_.Values();
  HttpRequest request = Request(kind, config.login_url);
  request.body = std::move(body);
  request.authorization = "Basic " + config.client_id;
  std::string answer;
  const ResultCode result = PerformTextRequest(request, answer);
  if (result != ResultOk) return result;
  return ParseTokenAnswer(answer, clock_.Now(), target);
}

ResultCode CloudAccount::QueryDeveloperId(const std::string& accessToken,
                                          DeveloperIdentity& target) const {
  HttpRequest request =
      Request(RequestKind::DeveloperInfo, store_.Values().query_developer_info_url);
  request.authorization = "Bearer " + accessToken;
  std::string body;
  const ResultCode result = PerformTextRequest(request, body);
  if (result != ResultOk) return result;
  return ParseDeveloperInfoAnswer(body, target);
}

bool CloudAccount::TakeUnexpired(const DeveloperIdentity& identity, std::string& token) const {
  // An end time equal to now already counts as expired.
  if (clock_.Now() >= static_cast<std::int64_t>(identity.accessTokenEndTime)) return false;
  token = identity.accessToken;
  return true;
}

ResultCode CloudAccount::GetValidAccessToken(std::string& token) const {
  // Another process may have renewed the tokens or signed out since we last looked: its tokens
  // are the developer's, and ours may be spent.
  store_.Reload();
  const DeveloperIdentity stored = store_.GetDeveloperIdentity();
  if (TakeUnexpired(stored, token)) return ResultOk;

  DeveloperIdentity renewed;
  ResultCode refreshed = RefreshToken(stored.refreshToken, renewed);
  if (refreshed == ResultOk) {
    // The renewal is stored only over the refresh token it spent: a sign-out or renewal that
    // another process saved meanwhile stands. A failed save is logged; the renewed token still
    // serves this request, and the next save that the user asked for reports the failure.
    bool spentIsStored = false;
    store_.ModifyAndSave([&](ConfigValues& v) {
      spentIsStored = v.refresh_token == stored.refreshToken;
      if (!spentIsStored) return;
      v.access_token = renewed.accessToken;
      v.refresh_token = renewed.refreshToken;
      v.access_token_end_time = renewed.accessTokenEndTime;
    });
    if (spentIsStored) {
      token = renewed.accessToken;
      return ResultOk;
    }
    if (TakeUnexpired(store_.GetDeveloperIdentity(), token)) return ResultOk;
    refreshed = ResultInvalidGrant;
  }
  // Asking somebody who just pressed Ctrl+C for a password would ignore what they asked for.
  if (Cancelled()) return refreshed;
  // Without network but with a token on record the caller reports the network failure; asking
  // the developer to sign in again would not help.
  if ((refreshed == ResultHostUnresolved || refreshed == ResultConnectFailed) &&
      !stored.accessToken.empty()) {
    return refreshed;
  }

  Prompts* prompts = prompts_ != nullptr ? prompts_ : store_.GetPrompts();
  const std::optional<DeveloperIdentity> signedIn =
      prompts ? prompts->AskLogin(stored.name) : std::nullopt;
  if (!signedIn) return refreshed;
  store_.SetDeveloperIdentity(*signedIn);
  // As after a renewal: a failed save is logged and the new sign-in serves this task.
  store_.Save();
  token = signedIn->accessToken;
  if (frame_) frame_->Send({MessageId::IdentityChanged, {}, ResultOk});
  return ResultOk;
}

}  // namespace devbench
