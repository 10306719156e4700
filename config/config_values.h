#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace devbench {

// The signed-in developer: the last five values of the configuration.
struct DeveloperIdentity {
  std::string name;
  std::string id;
  std::string accessToken;
  std::string refreshToken;
  std::int32_t accessTokenEndTime = 0;  // seconds since 1970 by the local clock
};

// Everything config.ini remembers, as plain values. Member names follow the keys of the file.
struct ConfigValues {
  std::int32_t force_update = 0;
  std::string sdk_version;
  std::string install_path;
  std::int32_t language_index = 0;
  std::int32_t bBootAutoStart = 0;
  std::string openToolHotKey = "ALT+B";
  std::string client_id;
  std::string login_url;
  std::string query_developer_info_url;
  std::string check_sdk_update_url;
  std::string upload_need_update_file_info_url;
  std::string download_offline_package_url;
  std::string vq_download_url;
  std::string deveoper_name;
  std::string developer_id;
  std::string access_token;
  std::string refresh_token;
  std::int32_t access_token_end_time = 0;
  // Section "BACKGROUND_CHECK": the silent check for a new build while the tray program runs.
  std::int32_t background_check = 1;
  std::int32_t first_check_seconds = 300;       // after the program started
  std::int32_t check_interval_seconds = 86400;  // between two checks
  std::string skipped_version;                  // a build the user asked not to hear about
  // Section DOWNLOAD: how many update files are fetched at once (1 fetches them one by one).
  // Each file waits one round trip before its first byte; with a dozen under way, files of a few
  // hundred KB keep a 50 MB/s link with 30 ms round trips busy, and more gain next to nothing.
  std::int32_t connections = 12;
  // How many KB/s (of 1024 bytes) all files of one update, or the offline package, may take
  // together; 0 takes what the link gives.
  std::int32_t max_kbps = 0;
  // The team's mirror (http://, https://, file:// or a folder): each file is asked of it first,
  // by its digest, and fetched from the vendor when it cannot give it. Empty: the vendor alone.
  std::string mirror_url;
  // Section NETWORK: how long one exchange with a small answer (sign-in, developer info, update
  // check, download addresses, package information) may last in all, connecting included.
  std::int32_t request_timeout_seconds = 120;
  // A libcurl proxy URL for every request; empty takes the environment's (https_proxy …), which
  // a program started by the desktop's autostart does not have.
  std::string proxy;
  // A PEM file of authorities trusted besides the system's (a company that inspects TLS).
  std::string ca_file;
  // Section INSTALL: 1 keeps the files an update replaces or removes beside the installation, so
  // one command brings the previous build back; 0 keeps nothing.
  std::int32_t keep_previous = 1;

  DeveloperIdentity Identity() const;
  void SetIdentity(const DeveloperIdentity& identity);
};

inline constexpr std::string_view kBasicSection = "BASIC";
// Sections of their own, so that [BASIC] keeps exactly the keys it always had.
inline constexpr std::string_view kBackgroundCheckSection = "BACKGROUND_CHECK";
inline constexpr std::string_view kDownloadSection = "DOWNLOAD";
inline constexpr std::string_view kNetworkSection = "NETWORK";
inline constexpr std::string_view kInstallSection = "INSTALL";

// One key of config.ini: its section and name, where it lives in ConfigValues, and the built-in
// value used when the file has none or an empty one (only the service addresses, the client
// credential, the download connections and the request time limit have one).
struct ConfigKey {
  std::string_view section;
  std::string_view name;
  std::string ConfigValues::*text = nullptr;
  std::int32_t ConfigValues::*number = nullptr;
  std::string_view builtIn;
};

// The eighteen keys of [BASIC], then the four of [BACKGROUND_CHECK], the three of [DOWNLOAD],
// the three of [NETWORK] and the one of [INSTALL], in the order they are written to the file.
inline constexpr std::size_t kConfigKeyCount = 29;
const std::array<ConfigKey, kConfigKeyCount>& ConfigKeys();
// How the command line names a key: its name in [BASIC], "SECTION.name" elsewhere.
std::string ConfigKeyPath(const ConfigKey& key);
const ConfigKey* FindConfigKey(std::string_view path);

// The value of `key` as the file holds it (integers as decimal text).
std::string ConfigValueText(const ConfigValues& values, const ConfigKey& key);
// Sets `key` from file text: integers are read like the C library's strtol (leading blanks, a
// sign, then digits up to the first other character; no digits gives 0), clamped to 32 bits.
void SetConfigValueText(ConfigValues& values, const ConfigKey& key, std::string_view text);

// The integer rule alone.
std::int32_t ParseConfigInteger(std::string_view text);

}  // namespace devbench
