#pragma once

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace devbench::sim {

enum class FaultKind {
  kStatus,          // answer with another HTTP status
  kBody,            // replace the answer's body with the given text
  kNotJson,         // replace the body with text that is not JSON
  kTruncate,        // announce the full length, send part, close
  kDrop,            // announce the full length, send part, reset the connection
  kStall,           // send the head, then wait before the body
  kRedirect,        // answer 302 to another address or the other scheme
  kWrongDigest,     // digests in the answer (or the served bytes) do not match the files
  kMissingAddress,  // leave download addresses out of the answer
  kHugeBody,        // an answer of many megabytes
  kEndless,         // a chunked answer that never ends
  kDrip,            // the body one byte at a time, with a pause before each
  kExpiredToken,    // treat the presented token as expired
  kUnknownToken,    // treat the presented token as never issued
  kAccessDenied,    // the account service denies access
};

// One fault switch. Routes: token, developer_info, update_check, download_info, offline_info,
// files, package, or "*" for all of them.
struct FaultRule {
  std::string route;
  FaultKind kind = FaultKind::kStatus;
  // On files and package: a substring of the request path that selects the request.
  // On update_check, download_info: a substring of the file paths the fault changes.
  std::string match;
  int status = 0;                      // kStatus; kRedirect (default 302)
  std::string body;                    // kBody
  std::optional<std::uint64_t> bytes;  // kTruncate/kDrop: bytes sent; kHugeBody: body size
  int ms = 0;                          // kStall: the pause; kDrip: the pause before each byte
  std::string location;                // kRedirect: "http", "https" or an absolute URL
  int times = -1;                      // applies to this many more requests; -1 for ever

  Json::Value ToJson() const;
};

std::string_view FaultKindName(FaultKind kind);
bool ParseFaultRule(const Json::Value& node, FaultRule& rule, std::string& error);
// Command-line form "ROUTE:KIND[:VALUE]"; VALUE is the status, body, bytes, milliseconds,
// redirect target or match, depending on KIND.
bool ParseFaultFlag(std::string_view text, FaultRule& rule, std::string& error);

}  // namespace devbench::sim
