#pragma once

#include <string>

#include "util/result_code.h"

namespace devbench {

// Where the developer's current offline package lies and the MD5 digest it must have.
struct PackageInfo {
  std::string uri;
  std::string digest;
};

// Reads the update service's answer about the offline package. ResultOk with `info` filled;
// ResultBadResponse for text that is not JSON (or members of unusable types);
// ResultFieldMissing without "returnCode", "data", "uri" or "hash"; ResultTokenInvalid for
// returnCode 3; any other non-zero returnCode is passed on as the result.
ResultCode ParsePackageInfo(const std::string& answer, PackageInfo& info);

}  // namespace devbench
