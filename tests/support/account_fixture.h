#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "account/cloud_account.h"
#include "config/config_store.h"
#include "tests/support/environment.h"
#include "tests/support/recording_sink.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vendor_sim_process.h"

namespace devbench::test {

inline constexpr const char* kDeveloper = "dev1@example.com";
inline constexpr const char* kDeveloperId = "0000000100000002";
inline constexpr const char* kTrial = "trial@example.com";
inline constexpr const char* kPassword = "Passw0rd!";

// A clock the test sets.
class FixedClock : public Clock {
 public:
  std::int64_t Now() const override { return now; }
  std::int64_t now = 1'800'000'000;
};

// Answers the engine's questions from a script and counts them.
class ScriptedPrompts : public Prompts {
 public:
  std::optional<std::string> AskInstallPath() override {
    ++installPathAsked;
    return installPath;
  }
  std::optional<DeveloperIdentity> AskLogin(const std::string& loginName) override {
    loginNames.push_back(loginName);
    return login;
  }
  std::optional<std::string> installPath;
  std::optional<DeveloperIdentity> login;
  int installPathAsked = 0;
  std::vector<std::string> loginNames;
};

// The demo simulator (or one started with `simArgs`), a configuration whose service addresses
// point at it, the simulator's CA as the trust file, and an account on a clock the test controls.
class AccountFixture : public ::testing::Test {
 protected:
  explicit AccountFixture(std::vector<std::string> simArgs = {})
      : sim_(std::move(simArgs)), store_(dir_ / "tarnvale" / "sdk" / "config.ini") {
    SetEnv("CURL_CA_BUNDLE", sim_.ca_file().string());
    SetEnv("DEVBENCH_COMMON_APPDATA", dir_.path().string());
    store_.Modify([this](ConfigValues& v) {
      v.login_url = sim_.Https("/oauth/token");
      v.query_developer_info_url = sim_.Https("/developer/info.do");
      v.check_sdk_update_url = sim_.Https("/sdk/getUpdateJson.do");
      v.upload_need_update_file_info_url = sim_.Https("/sdk/getDownloadInfoList.do");
      v.download_offline_package_url = sim_.Http("/sdk/getOfflineSetupInfo.do");
    });
    store_.SetPrompts(&prompts_);
  }
  ~AccountFixture() override {
    UnsetEnv("CURL_CA_BUNDLE");
    UnsetEnv("DEVBENCH_COMMON_APPDATA");
  }

  // The requests the simulator saw on one route, in order.
  std::vector<Json::Value> Requests(const std::string& route) const {
    std::vector<Json::Value> found;
    for (const Json::Value& line : sim_.Log()) {
      if (line["route"].asString() == route) found.push_back(line);
    }
    return found;
  }

  SimProcess sim_;
  TempDir dir_;
  CConfigStore store_;
  FixedClock clock_;
  ScriptedPrompts prompts_;
  RecordingSink frame_;
  CloudAccount account_{store_, clock_, &frame_};
};

}  // namespace devbench::test
