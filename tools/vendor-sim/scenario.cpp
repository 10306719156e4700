/*
 * Holds the fault rules and settings that steer the simulator, all behind one mutex. Take,
 * CurrentSettings and Describe first re-read the scenario file when its time or size changed, then
 * work on three rule lists. Take searches runtime, file, then command-line rules and uses up the
 * first rule that selects the request. ReplaceRuntimeRules and MergeSettings let the control route
 * swap rules or change settings, and each leaves the old state in place when its input is
 * rejected.
 */
#include "tools/vendor-sim/scenario.h"

#include <json/json.h>

#include <cstdio>
#include <fstream>

namespace devbench::sim {
namespace {

bool Selects(const FaultRule& rule, std::string_view route, std::string_view path) {
  if (rule.route != "*" && rule.route != route) return false;
  // On downloads "match" picks the request; elsewhere the route applies it to the listed files.
  const bool download = route == "files" || route == "package";
  // Example: match "pkg" selects /packages/pkg-1.zip on the package route, while on update_check
  // the same rule is selected whatever the path.
  return !download || rule.match.empty() || path.find(rule.match) != std::string_view::npos;
}

std::optional<FaultRule> TakeFrom(std::vector<FaultRule>& rules, std::string_view route,
                                  std::string_view path) {
  for (auto it = rules.begin(); it != rules.end(); ++it) {
    if (!Selects(*it, route, path)) continue;
    FaultRule taken = *it;
    // A positive times is a use count: a rule with times 2 survives one Take with 1 left and is
    // erased by the next. Zero or negative never counts down, so that rule stays. The copy is made
    // before erase invalidates the iterator.
    if (it->times > 0 && --it->times == 0) rules.erase(it);
    return taken;
  }
  return std::nullopt;
}

Json::Value ToJson(const std::vector<FaultRule>& rules) {
  Json::Value list(Json::arrayValue);
  for (const FaultRule& rule : rules) list.append(rule.ToJson());
  return list;
}

// Reads rules from {"faults": [...]} or a bare array.
bool ParseFaultList(const Json::Value& node, std::vector<FaultRule>& rules, std::string& error) {
  // An object without "faults" yields a null list, which iterates as empty, so such input clears
  // the rules.
  const Json::Value& list = node.isObject() ? node["faults"] : node;
  if (!list.isNull() && !list.isArray()) {
    error = "\"faults\" must be an array";
    return false;
  }
  // Parsed into a local list, so a bad item leaves the caller's rules untouched.
  std::vector<FaultRule> parsed;
  for (const Json::Value& item : list) {
    if (!ParseFaultRule(item, parsed.emplace_back(), error)) return false;
  }
  rules = std::move(parsed);
  return true;
}

}  // namespace

Json::Value Settings::ToJson() const {
  Json::Value node(Json::objectValue);
  node["expires_in"] = Json::Int64(expires_in);
  node["require_cookie"] = require_cookie;
  node["offer_version"] = offer_version;
  node["range"] = range;
  node["latency_ms"] = Json::Int64(latency_ms);
  node["rate_kbps"] = Json::Int64(rate_kbps);
  return node;
}

bool Settings::Merge(const Json::Value& node, std::string& error) {
  if (!node.isObject()) {
    error = "settings must be a JSON object";
    return false;
  }
  const Json::Value& expires = node["expires_in"];
  const Json::Value& cookie = node["require_cookie"];
  const Json::Value& offer = node["offer_version"];
  const Json::Value& ranges = node["range"];
  const Json::Value& latency = node["latency_ms"];
  const Json::Value& rate = node["rate_kbps"];
  const auto not_count = [](const Json::Value& value) {
    return !value.isNull() && (!value.isIntegral() || value.asInt64() < 0);
  };
  // Every member is checked before any is assigned, so a rejected object changes nothing.
  // expires_in may be negative; only latency_ms and rate_kbps must be 0 or more.
  if ((!expires.isNull() && !expires.isIntegral()) || (!cookie.isNull() && !cookie.isBool()) ||
      (!offer.isNull() && !offer.isString()) || (!ranges.isNull() && !ranges.isBool()) ||
      not_count(latency) || not_count(rate)) {
    error =
        "expires_in must be an integer, require_cookie and range booleans, offer_version a text, "
        "latency_ms and rate_kbps integers of 0 or more";
    return false;
  }
  if (!expires.isNull()) expires_in = expires.asInt64();
  if (!cookie.isNull()) require_cookie = cookie.asBool();
  if (!offer.isNull()) offer_version = offer.asString();
  if (!ranges.isNull()) range = ranges.asBool();
  if (!latency.isNull()) latency_ms = latency.asInt64();
  if (!rate.isNull()) rate_kbps = rate.asInt64();
  return true;
}

Scenario::Scenario(std::vector<FaultRule> flag_rules, Settings settings, std::filesystem::path file)
    : flag_rules_(std::move(flag_rules)), settings_(std::move(settings)), file_(std::move(file)) {}

// Runs with mutex_ already held by every caller. The file is reread only when its time or size
// differs from the last seen pair; a missing or unreadable file keeps the current rules.
void Scenario::ReloadFileIfChanged() {
  if (file_.empty()) return;
  std::error_code ec;
  const auto mtime = std::filesystem::last_write_time(file_, ec);
  const auto size = std::filesystem::file_size(file_, ec);
  if (ec || (mtime == file_mtime_ && size == file_size_)) return;
  // Recorded before parsing, so a rejected file is not parsed again on every request.
  file_mtime_ = mtime;
  file_size_ = size;
  std::ifstream in(file_, std::ios::binary);
  Json::Value root;
  Json::CharReaderBuilder reader;
  std::string error;
  std::vector<FaultRule> rules;
  // A file caught half-written keeps the previous rules; the next change is read again.
  if (!Json::parseFromStream(reader, in, &root, &error) || !ParseFaultList(root, rules, error) ||
      (root.isObject() && root.isMember("settings") && !settings_.Merge(root["settings"], error))) {
    std::fprintf(stderr, "devbench-vendor-sim: scenario %s ignored: %s\n", file_.c_str(),
                 error.c_str());
    return;
  }
  // Settings in the file were merged into settings_ by the condition above, overriding values from
  // the control route or flags; the rules replace only the file list.
  file_rules_ = std::move(rules);
}

std::optional<FaultRule> Scenario::Take(std::string_view route, std::string_view path) {
  std::lock_guard lock(mutex_);
  ReloadFileIfChanged();
  // The first list holding a selecting rule wins; later lists are neither consulted nor counted
  // down.
  for (std::vector<FaultRule>* rules : {&runtime_rules_, &file_rules_, &flag_rules_}) {
    if (auto rule = TakeFrom(*rules, route, path)) return rule;
  }
  return std::nullopt;
}

Settings Scenario::CurrentSettings() {
  std::lock_guard lock(mutex_);
  ReloadFileIfChanged();
  return settings_;
}

bool Scenario::ReplaceRuntimeRules(const Json::Value& node, std::string& error) {
  std::vector<FaultRule> rules;
  if (!ParseFaultList(node, rules, error)) return false;
  std::lock_guard lock(mutex_);
  runtime_rules_ = std::move(rules);
  return true;
}

bool Scenario::MergeSettings(const Json::Value& node, std::string& error) {
  std::lock_guard lock(mutex_);
  // Merged on a copy and swapped in only on success.
  Settings merged = settings_;
  if (!merged.Merge(node, error)) return false;
  settings_ = std::move(merged);
  return true;
}

Json::Value Scenario::Describe() {
  std::lock_guard lock(mutex_);
  ReloadFileIfChanged();
  Json::Value node(Json::objectValue);
  node["faults"] = ToJson(runtime_rules_);
  node["file_faults"] = ToJson(file_rules_);
  node["flag_faults"] = ToJson(flag_rules_);
  node["settings"] = settings_.ToJson();
  return node;
}

}  // namespace devbench::sim
