#pragma once

#include <json/value.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/vendor-sim/fault_rule.h"

namespace devbench::sim {

// Knobs a test may turn while the server runs.
struct Settings {
  std::int64_t expires_in = 7200;  // "expires_in" of every token grant, in seconds
  bool require_cookie = false;     // later update requests must send the session cookie back
  std::string offer_version;       // build offered by checks and packages; "" = newest in line
  bool range = true;               // downloads answer Range headers
  std::int64_t latency_ms = 0;     // every answer waits this long before its first byte
  std::int64_t rate_kbps = 0;      // all answer bodies together stay under this; 0 = no cap

  Json::Value ToJson() const;
  // Takes the members present in node; false with error when one has the wrong type.
  bool Merge(const Json::Value& node, std::string& error);
};

// The active fault rules and settings. Rules come from three places, consulted in this order:
// the control route, the scenario file (re-read whenever it changes), the command line.
class Scenario {
 public:
  Scenario(std::vector<FaultRule> flag_rules, Settings settings, std::filesystem::path file);

  // The first rule for this route that selects this request path, counted as used once.
  std::optional<FaultRule> Take(std::string_view route, std::string_view path);
  Settings CurrentSettings();

  bool ReplaceRuntimeRules(const Json::Value& node, std::string& error);
  bool MergeSettings(const Json::Value& node, std::string& error);
  Json::Value Describe();

 private:
  void ReloadFileIfChanged();

  std::mutex mutex_;
  std::vector<FaultRule> runtime_rules_;
  std::vector<FaultRule> file_rules_;
  std::vector<FaultRule> flag_rules_;
  Settings settings_;
  std::filesystem::path file_;
  std::filesystem::file_time_type file_mtime_{};
  std::uintmax_t file_size_ = 0;
};

}  // namespace devbench::sim
