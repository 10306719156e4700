/*
 * Reads the package-information answer into a PackageInfo holding its uri and hash. If JsonCpp
 * throws while converting a member, that becomes ResultBadResponse.
 */
#include "offline/package_info.h"

#include "account/json_text.h"

namespace devbench {
namespace {

constexpr int kReturnTokenInvalid = 3;

ResultCode ReadPackageInfo(const std::string& answer, PackageInfo& info) {
  Json::Value root;
  if (!ParseJson(answer, root)) return ResultBadResponse;
  if (!HasValue(root, "returnCode")) return ResultFieldMissing;
  const int code = root["returnCode"].asInt();
  if (code == kReturnTokenInvalid) return ResultTokenInvalid;
  // Any other nonzero service code is returned as the result unchanged, so 5 yields 5.
  if (code != 0) return code;
  if (!HasValue(root, "data")) return ResultFieldMissing;
  const Json::Value& data = root["data"];
  if (!HasValue(data, "uri") || !HasValue(data, "hash")) return ResultFieldMissing;
  PackageInfo read{data["uri"].asString(), data["hash"].asString()};
  // `info` is assigned only after both fields were read, so on any failure the caller's value
  // stays as it was.
  info = std::move(read);
  return ResultOk;
}

}  // namespace

ResultCode ParsePackageInfo(const std::string& answer, PackageInfo& info) {
  try {
    return ReadPackageInfo(answer, info);
  } catch (const std::exception&) {
    return ResultBadResponse;  // members of types JsonCpp will not convert
  }
}

}  // namespace devbench
