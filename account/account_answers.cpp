/*
 * Turns the account service's JSON answers into DeveloperIdentity fields and result codes. Each
 * public parser runs a reader inside a try block, so any exception JsonCpp throws becomes
 * ResultBadResponse. Each reader checks for an error member, or for a failing return code, before
 * it reads the success fields.
 */
#include "account/account_answers.h"

#include <cstdio>

#include "account/json_text.h"

namespace devbench {
namespace {

constexpr std::int32_t kInfoSuccess = 0x30000000;
constexpr std::int32_t kInfoTokenInvalid = 0x33ffffff;
constexpr const char* kTrialDeveloperId = "0300000000000009";
// Tokens count as expired this long before the service says they do.
constexpr std::int64_t kExpiryMarginSeconds = 1800;

ResultCode ReadTokenAnswer(const std::string& body, std::int64_t now, DeveloperIdentity& target) {
  Json::Value root;
  if (!ParseJson(body, root)) return ResultBadResponse;
  if (HasValue(root, "error")) {
    // When an error member is present it decides the result, whatever else the answer holds.
    return root["error"].asString() == "invalid_grant" ? ResultInvalidGrant : ResultFailed;
  }
  if (!HasValue(root, "access_token") || !HasValue(root, "refresh_token") ||
      !HasValue(root, "expires_in")) {
    return ResultFailed;
  }
  // All three values are read before target is touched, so a throw on a wrong type leaves target
  // as it was.
  const std::string access = root["access_token"].asString();
  const std::string refresh = root["refresh_token"].asString();
  const std::uint64_t expiresIn = root["expires_in"].asUInt64();
  target.accessToken = access;
  target.refreshToken = refresh;
  // For example, now = 1,000,000 and expires_in = 7200 give 7200 + 998,200 = 1,005,400. The sum is
  // narrowed to 32 bits to fit the field.
  target.accessTokenEndTime = static_cast<std::int32_t>(static_cast<std::uint32_t>(
      expiresIn + static_cast<std::uint64_t>(now - kExpiryMarginSeconds)));
  return ResultOk;
}

ResultCode ReadDeveloperInfoAnswer(const std::string& body, DeveloperIdentity& target) {
  Json::Value root;
  if (!ParseJson(body, root)) return ResultBadResponse;
  if (!HasValue(root, "returnCode")) {
    if (!HasValue(root, "error")) return ResultFailed;
    const std::string error = root["error"].asString();
    if (error == "invalid_token") return ResultTokenInvalid;
    if (error == "access_denied") return ResultAccessDenied;
    return ResultFailed;
  }
  const std::int32_t code = root["returnCode"].asInt();
  // A token rejected through returnCode maps to the same result as the "invalid_token" error
  // above.
  if (code == kInfoTokenInvalid) return ResultTokenInvalid;
  if (code != kInfoSuccess) return ResultFailed;

  const Json::Value& data = root["data"];
  // Trial accounts never have devId read.
  if (data["role"].asString() == "ROLE_TDEVELOPER") {
    target.id = kTrialDeveloperId;
    return ResultOk;
  }
  const std::uint64_t devId = data["devId"].asUInt64();
  // Sixteen hex digits plus the terminator. Each half is printed separately because %X takes 32
  // bits, so devId 0x1A2B gives "0000000000001A2B".
  char text[17];
  std::snprintf(text, sizeof text, "%08X%08X", static_cast<unsigned>(devId >> 32),
                static_cast<unsigned>(devId & 0xFFFFFFFFu));
  target.id = text;
  return ResultOk;
}

}  // namespace

// JsonCpp throws on answers it cannot represent (nesting deeper than its limit, a negative
// number read as unsigned, an object where text belongs): such an answer is unusable, not fatal.
ResultCode ParseTokenAnswer(const std::string& body, std::int64_t now, DeveloperIdentity& target) {
  try {
    return ReadTokenAnswer(body, now, target);
  } catch (const std::exception&) {
    return ResultBadResponse;
  }
}

ResultCode ParseDeveloperInfoAnswer(const std::string& body, DeveloperIdentity& target) {
  try {
    return ReadDeveloperInfoAnswer(body, target);
  } catch (const std::exception&) {
    return ResultBadResponse;
  }
}

}  // namespace devbench
