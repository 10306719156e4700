/*
 * Serves the simulated OAuth token endpoint and the developer-info endpoint, answering in JSON.
 * HandleToken checks the method, then the Basic client header against the catalog's client id,
 * then the form's grant_type, and issues or refreshes tokens through the service's token store.
 * The token lifetime comes from the current scenario settings. HandleDeveloperInfo takes a bearer
 * token and lets an access-denied fault answer 403 before any lookup. It then maps the state
 * reported by SimService::Authenticate to a 401, a service error or the account's details.
 */
#include <cctype>

#include "tools/vendor-sim/form_decoding.h"
#include "tools/vendor-sim/json_answer.h"
#include "tools/vendor-sim/route_handlers.h"
#include "tools/vendor-sim/sim_service.h"

namespace devbench::sim {
namespace {

// Return code the developer-info answer carries on success; an expired token gets ServiceError
// with kDeveloperInfoTokenInvalid instead of an OAuth error.
constexpr int kDeveloperInfoOk = 0x30000000;
constexpr int kDeveloperInfoTokenInvalid = 0x33ffffff;

// Refusals other than the expired-token case use the OAuth error/error_description body, so a
// client reads them all the same way.
HttpResponse OAuthError(int status, const std::string& error, const std::string& description) {
  Json::Value body(Json::objectValue);
  body["error"] = error;
  body["error_description"] = description;
  return JsonAnswer(status, body);
}

// Every successful grant reports token type "bearer" and scope "all"; expires_in is sent as a
// 64-bit JSON integer.
HttpResponse Grant(const TokenGrant& grant) {
  Json::Value body(Json::objectValue);
  body["access_token"] = grant.access_token;
  body["token_type"] = "bearer";
  body["refresh_token"] = grant.refresh_token;
  body["expires_in"] = Json::Int64(grant.expires_in);
  body["scope"] = "all";
  return JsonAnswer(200, body);
}

// "Bearer abc" -> "abc"; the scheme name ignores letter case as HTTP says.
std::string BearerToken(const std::string& authorization) {
  // Compared lower-cased, so "Bearer " and "BEARER " both match; a header shorter than the scheme,
  // or any other scheme, gives an empty token, which the caller treats as missing.
  constexpr std::string_view kScheme = "bearer ";
  if (authorization.size() < kScheme.size()) return {};
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(authorization[i])) != kScheme[i]) return {};
  }
  // Everything after the single space is the token, untrimmed; "Bearer " alone yields an empty
  // string.
  return authorization.substr(kScheme.size());
}

}  // namespace

HttpResponse HandleToken(SimService& service, const HttpRequest& request, const FaultRule* fault) {
  if (request.method != "POST") {
    return OAuthError(405, "method_not_allowed",
                      "Request method " + request.method + " not supported");
  }
  // The header must equal "Basic " followed by the catalog's client id exactly, with case and
  // spacing as given.
  if (request.Header("Authorization") != "Basic " + service.catalog().client_id()) {
    return OAuthError(401, "invalid_client", "Bad client credentials");
  }
  const std::optional<std::string> grant_type = FormValue(request.body, "grant_type");
  if (!grant_type) return OAuthError(400, "invalid_request", "Missing grant type");
  // Because faults are checked only after the client and grant_type checks, a request with a bad
  // client still gets 401 while a fault is active; a refused grant looks like bad credentials or a
  // bad refresh token.
  const bool refused = fault != nullptr && (fault->kind == FaultKind::kExpiredToken ||
                                            fault->kind == FaultKind::kUnknownToken);
  // Read on each request, so a settings change made through the control routes applies to the next
  // token issued.
  const std::int64_t expires_in = service.scenario().CurrentSettings().expires_in;

  if (*grant_type == "password") {
    const std::string name = FormValue(request.body, "username").value_or("");
    const std::string password = FormValue(request.body, "password").value_or("");
    const Account* account = service.catalog().FindAccount(name);
    // Unknown user, wrong password and an injected fault all get the same answer, so the response
    // does not tell which one failed.
    if (refused || account == nullptr || account->password != password) {
      return OAuthError(400, "invalid_grant", "Bad credentials");
    }
    return Grant(service.tokens().Issue(account->name, expires_in));
  }
  if (*grant_type == "refresh_token") {
    const std::string refresh = FormValue(request.body, "refresh_token").value_or("");
    std::string account;
    const std::optional<TokenGrant> grant =
        refused ? std::nullopt : service.tokens().Refresh(refresh, expires_in, account);
    if (!grant) return OAuthError(400, "invalid_grant", "Invalid refresh token: " + refresh);
    return Grant(*grant);
  }
  // Any other grant_type value, including an empty one, ends here.
  return OAuthError(400, "unsupported_grant_type", "Unsupported grant type: " + *grant_type);
}

HttpResponse HandleDeveloperInfo(SimService& service, const HttpRequest& request,
                                 const FaultRule* fault) {
  const std::string token = BearerToken(request.Header("Authorization"));
  if (token.empty()) {
    return OAuthError(401, "unauthorized",
                      "Full authentication is required to access this resource");
  }
  // Checked before the token is looked up, so this fault answers 403 even for an unknown token,
  // while a missing header still gets 401 first.
  if (fault != nullptr && fault->kind == FaultKind::kAccessDenied) {
    return OAuthError(403, "access_denied", "Access is denied");
  }
  const Caller caller = service.Authenticate(token, fault);
  // An unknown token gets an OAuth 401, whereas an expired one gets the vendor's service error
  // body.
  if (caller.state == TokenState::kUnknown) {
    return OAuthError(401, "invalid_token", "Invalid access token: " + token);
  }
  if (caller.state == TokenState::kExpired) {
    return ServiceError(kDeveloperInfoTokenInvalid, "access token expired");
  }
  // The code relies on caller.account being set for every state other than unknown and expired.
  Json::Value body(Json::objectValue);
  body["returnCode"] = kDeveloperInfoOk;
  body["returnMsg"] = "success";
  body["data"]["devId"] = Json::UInt64(caller.account->dev_id);
  body["data"]["role"] = caller.account->role;
  body["data"]["name"] = caller.account->name;
  return JsonAnswer(200, body);
}

}  // namespace devbench::sim
