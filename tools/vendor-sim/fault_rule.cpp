/*
 * Converts fault switches between their text forms and FaultRule: names to kinds and back, a rule
 * to JSON and from JSON, and the command-line form ROUTE:KIND[:VALUE]. Both parsers accept only
 * routes listed in kRoutes and kinds listed in kKindNames, so those two tables define what is
 * valid. ToJson leaves out members that are still at their defaults, and ParseFaultRule fills
 * those same defaults back in when they are absent, so a freshly parsed rule matches the one that
 * was written.
 */
#include "tools/vendor-sim/fault_rule.h"

#include <array>
#include <charconv>
#include <utility>

namespace devbench::sim {
namespace {

// One entry per FaultKind. Both directions of the name mapping search this table linearly, so a
// kind left out here prints as "unknown" and cannot be parsed.
constexpr std::array<std::pair<FaultKind, std::string_view>, 15> kKindNames{{
    {FaultKind::kStatus, "status"},
    {FaultKind::kBody, "body"},
    {FaultKind::kNotJson, "not_json"},
    {FaultKind::kTruncate, "truncate"},
    {FaultKind::kDrop, "drop"},
    {FaultKind::kStall, "stall"},
    {FaultKind::kRedirect, "redirect"},
    {FaultKind::kWrongDigest, "wrong_digest"},
    {FaultKind::kMissingAddress, "missing_address"},
    {FaultKind::kHugeBody, "huge_body"},
    {FaultKind::kEndless, "endless"},
    {FaultKind::kDrip, "drip"},
    {FaultKind::kExpiredToken, "expired_token"},
    {FaultKind::kUnknownToken, "unknown_token"},
    {FaultKind::kAccessDenied, "access_denied"},
}};

// "*" stands for every route; route names must match exactly, including case.
constexpr std::array<std::string_view, 8> kRoutes{
    "*",     "token",  "developer_info", "update_check", "download_info", "offline_info",
    "files", "package"};

bool KnownRoute(std::string_view route) {
  for (std::string_view known : kRoutes) {
    if (known == route) return true;
  }
  return false;
}

std::optional<FaultKind> KindFromName(std::string_view name) {
  for (const auto& [kind, text] : kKindNames) {
    if (text == name) return kind;
  }
  return std::nullopt;
}

template <typename T>
bool ParseNumber(std::string_view text, T& value) {
  // The whole text must be consumed, so "500x" or "" fails. from_chars accepts no leading '+' or
  // blanks, and a minus sign fails for unsigned types.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// Reads the flag's VALUE into the member that the kind uses.
bool ApplyFlagValue(std::string_view value, FaultRule& rule) {
  // Example: files:truncate:1000 sets bytes to 1000, and update_check:wrong_digest:d0001 falls to
  // the default and sets match, since wrong_digest takes no value of its own.
  switch (rule.kind) {
    case FaultKind::kStatus:
      return ParseNumber(value, rule.status);
    case FaultKind::kBody:
      rule.body = std::string(value);
      return true;
    case FaultKind::kTruncate:
    case FaultKind::kDrop:
    case FaultKind::kHugeBody: {
      // bytes is an optional, so the number is parsed into a plain local and only assigned when
      // valid.
      std::uint64_t bytes = 0;
      if (!ParseNumber(value, bytes)) return false;
      rule.bytes = bytes;
      return true;
    }
    case FaultKind::kStall:
    case FaultKind::kDrip:
      return ParseNumber(value, rule.ms);
    case FaultKind::kRedirect:
      rule.location = std::string(value);
      return true;
    default:
      rule.match = std::string(value);
      return true;
  }
}

}  // namespace

std::string_view FaultKindName(FaultKind kind) {
  for (const auto& [known, text] : kKindNames) {
    if (known == kind) return text;
  }
  return "unknown";
}

Json::Value FaultRule::ToJson() const {
  Json::Value node(Json::objectValue);
  node["route"] = route;
  node["fault"] = std::string(FaultKindName(kind));
  if (!match.empty()) node["match"] = match;
  // Members at their defaults (empty, 0, unset, or times -1) are omitted; this is the same set
  // that ParseFaultRule fills back in.
  if (status != 0) node["status"] = status;
  if (!body.empty()) node["body"] = body;
  if (bytes) node["bytes"] = Json::UInt64(*bytes);
  if (ms != 0) node["ms"] = ms;
  if (!location.empty()) node["location"] = location;
  if (times >= 0) node["times"] = times;
  return node;
}

bool ParseFaultRule(const Json::Value& node, FaultRule& rule, std::string& error) {
  // operator[] on a const jsoncpp value yields a null value for an absent member, so a missing
  // route or fault fails isString here.
  if (!node.isObject() || !node["route"].isString() || !node["fault"].isString()) {
    error = "a fault needs \"route\" and \"fault\" texts";
    return false;
  }
  rule.route = node["route"].asString();
  const std::optional<FaultKind> kind = KindFromName(node["fault"].asString());
  if (!KnownRoute(rule.route) || !kind) {
    error = "unknown route or fault: " + rule.route + " / " + node["fault"].asString();
    return false;
  }
  rule.kind = *kind;
  // Conversions such as asInt on a string throw Json::Exception, which becomes an error text;
  // members assigned before the throw stay in rule.
  try {
    rule.match = node.get("match", "").asString();
    rule.status = node.get("status", 0).asInt();
    rule.body = node.get("body", "").asString();
    if (node.isMember("bytes")) rule.bytes = node["bytes"].asUInt64();
    rule.ms = node.get("ms", 0).asInt();
    rule.location = node.get("location", "").asString();
    rule.times = node.get("times", -1).asInt();
  } catch (const Json::Exception& e) {
    error = std::string("fault member of the wrong type: ") + e.what();
    return false;
  }
  return true;
}

bool ParseFaultFlag(std::string_view text, FaultRule& rule, std::string& error) {
  // Example: "files:drop:512" gives first 5 and second 10, so the route is files, the kind drop
  // and the value 512. Without any colon, second stays npos and no kind is looked up, so the text
  // fails.
  const std::size_t first = text.find(':');
  const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
  rule.route = std::string(text.substr(0, first));
  const std::optional<FaultKind> kind =
      first == std::string_view::npos ? std::nullopt
                                      : KindFromName(text.substr(first + 1, second - first - 1));
  if (!KnownRoute(rule.route) || !kind) {
    error = "--fault wants ROUTE:KIND[:VALUE], got " + std::string(text);
    return false;
  }
  rule.kind = *kind;
  // A value is optional for every kind; without one, the kind's member keeps whatever rule already
  // held.
  if (second != std::string_view::npos && !ApplyFlagValue(text.substr(second + 1), rule)) {
    error = "--fault value does not fit the fault kind: " + std::string(text);
    return false;
  }
  return true;
}

}  // namespace devbench::sim
