/*
 * Maps each config.ini key to a ConfigValues member through one fixed table of member pointers, so
 * reading, writing and the command line can treat every key in a single loop. Each table entry
 * sets exactly one pointer, either to a string member or to an int32 member. ConfigValueText and
 * SetConfigValueText choose by which pointer is set, and integers pass through ParseConfigInteger.
 * FindConfigKey resolves a command-line path with ConfigKeyPath. Identity and SetIdentity copy the
 * five sign-in values as one group.
 */
#include "config/config_values.h"

#include <limits>

namespace devbench {
namespace {

// Host names are deployment values; these placeholders only keep the schemes and paths the
// services use.
constexpr std::string_view kClientId =
    "QNxdyWLvSS5vgNyasaCmSAZhOZZjCEO8ERonuOJiXZ0tGXDeMNSsQGOqZXKjIEVcDH==";
constexpr std::string_view kAccountHost = "https://account.tarnvale.example";
constexpr std::string_view kUpdateHost = "sdk.tarnvale.example";

// The lambda runs once, during static initialization. The address strings are function-local
// statics because builtIn is a string_view: their storage must outlive the table that points into
// it.
const std::array<ConfigKey, kConfigKeyCount> kKeys = [] {
  using V = ConfigValues;
  static const std::string loginUrl = std::string(kAccountHost) + "/oauth/token";
  static const std::string infoUrl = std::string(kAccountHost) + "/developer/info.do";
  static const std::string checkUrl =
      "https://" + std::string(kUpdateHost) + "/sdk/getUpdateJson.do";
  static const std::string uploadUrl =
      "https://" + std::string(kUpdateHost) + "/sdk/getDownloadInfoList.do";
  static const std::string offlineUrl =
      "http://" + std::string(kUpdateHost) + "/sdk/getOfflineSetupInfo.do";
  static const std::string vqUrl =
      "http://" + std::string(kUpdateHost) + "/checkUpgrade.do?type=1&version=0.0.0.0";
  // The number of entries must equal kConfigKeyCount. Extra entries fail to compile. Missing ones
  // would leave trailing entries with both pointers null, which the text getters and setters below
  // would dereference.
  return std::array<ConfigKey, kConfigKeyCount>{{
      {kBasicSection, "install_path", &V::install_path, nullptr, {}},
      {kBasicSection, "sdk_version", &V::sdk_version, nullptr, {}},
      {kBasicSection, "force_update", nullptr, &V::force_update, {}},
      {kBasicSection, "language_index", nullptr, &V::language_index, {}},
      {kBasicSection, "bBootAutoStart", nullptr, &V::bBootAutoStart, {}},
      {kBasicSection, "openToolHotKey", &V::openToolHotKey, nullptr, {}},
      {kBasicSection, "client_id", &V::client_id, nullptr, kClientId},
      {kBasicSection, "login_url", &V::login_url, nullptr, loginUrl},
      {kBasicSection, "query_developer_info_url", &V::query_developer_info_url, nullptr, infoUrl},
      {kBasicSection, "check_sdk_update_url", &V::check_sdk_update_url, nullptr, checkUrl},
      {kBasicSection, "upload_need_update_file_info_url", &V::upload_need_update_file_info_url,
       nullptr, uploadUrl},
      {kBasicSection, "download_offline_package_url", &V::download_offline_package_url, nullptr,
       offlineUrl},
      {kBasicSection, "vq_download_url", &V::vq_download_url, nullptr, vqUrl},
      {kBasicSection, "deveoper_name", &V::deveoper_name, nullptr, {}},
      {kBasicSection, "developer_id", &V::developer_id, nullptr, {}},
      {kBasicSection, "access_token", &V::access_token, nullptr, {}},
      {kBasicSection, "refresh_token", &V::refresh_token, nullptr, {}},
      {kBasicSection, "access_token_end_time", nullptr, &V::access_token_end_time, {}},
      {kBackgroundCheckSection, "enabled", nullptr, &V::background_check, {}},
      {kBackgroundCheckSection, "first_check_seconds", nullptr, &V::first_check_seconds, {}},
      {kBackgroundCheckSection, "interval_seconds", nullptr, &V::check_interval_seconds, {}},
      {kBackgroundCheckSection, "skipped_version", &V::skipped_version, nullptr, {}},
      {kDownloadSection, "connections", nullptr, &V::connections, "12"},
      {kDownloadSection, "max_kbps", nullptr, &V::max_kbps, {}},
      {kDownloadSection, "mirror_url", &V::mirror_url, nullptr, {}},
      {kNetworkSection, "request_timeout_seconds", nullptr, &V::request_timeout_seconds, "120"},
      {kNetworkSection, "proxy", &V::proxy, nullptr, {}},
      {kNetworkSection, "ca_file", &V::ca_file, nullptr, {}},
      {kInstallSection, "keep_previous", nullptr, &V::keep_previous, {}},
  }};
}();

}  // namespace

DeveloperIdentity ConfigValues::Identity() const {
  // Each of the five values is copied, so the caller gets a snapshot that later SetIdentity calls
  // do not change.
  return {deveoper_name, developer_id, access_token, refresh_token, access_token_end_time};
}

void ConfigValues::SetIdentity(const DeveloperIdentity& identity) {
  // All five fields are overwritten, so an empty field in `identity` clears the stored value
  // instead of keeping it.
  deveoper_name = identity.name;
  developer_id = identity.id;
  access_token = identity.accessToken;
  refresh_token = identity.refreshToken;
  access_token_end_time = identity.accessTokenEndTime;
}

const std::array<ConfigKey, kConfigKeyCount>& ConfigKeys() { return kKeys; }

std::string ConfigKeyPath(const ConfigKey& key) {
  // Keys in [BASIC] use their bare name: "client_id" stays "client_id". Keys elsewhere get a
  // section prefix: "proxy" in [NETWORK] becomes "NETWORK.proxy".
  if (key.section == kBasicSection) return std::string(key.name);
  return std::string(key.section) + "." + std::string(key.name);
}

// This is a case-sensitive linear search over 29 entries that builds each path as it goes. A
// [BASIC] key written as "BASIC.client_id" matches nothing and gives nullptr.
const ConfigKey* FindConfigKey(std::string_view path) {
  for (const ConfigKey& key : kKeys) {
    if (ConfigKeyPath(key) == path) return &key;
  }
  return nullptr;
}

std::int32_t ParseConfigInteger(std::string_view text) {
  std::size_t i = 0;
  // Blanks are the space and the characters tab through carriage return, as isspace accepts them
  // in the C locale.
  auto isBlank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  // Only one sign is taken. In "--5" the second '-' stops the digit loop, giving 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Windows longs are 32 bits: out-of-range numbers clamp like its strtol does.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Clamping at 2^31 on each step keeps the int64 from overflowing on long digit runs, and it
    // also lets -2147483648 come through exactly.
    magnitude = std::min<std::int64_t>(magnitude * 10 + (text[i] - '0'), kLimit);
  }
  // The magnitude is at most 2^31 here, so "-99999999999" gives -2147483648 and "-" alone gives 0.
  if (negative) return static_cast<std::int32_t>(-magnitude);
  // The largest positive value is 2^31 - 1, so "99999999999" gives 2147483647, and "  42abc" gives
  // 42.
  return static_cast<std::int32_t>(std::min<std::int64_t>(magnitude, kLimit - 1));
}

std::string ConfigValueText(const ConfigValues& values, const ConfigKey& key) {
  // Entries with no text pointer are assumed to carry a number pointer, as every table entry does.
  if (key.text) return values.*key.text;
  return std::to_string(values.*key.number);
}

void SetConfigValueText(ConfigValues& values, const ConfigKey& key, std::string_view text) {
  if (key.text) {
    values.*key.text = std::string(text);
  } else {
    values.*key.number = ParseConfigInteger(text);
  }
}

}  // namespace devbench
