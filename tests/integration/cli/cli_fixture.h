#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/vendor_sim_process.h"

namespace devbench::test {

struct CliRun {
  int exitCode;
  std::string output;
};

// The real devbench-cli against the demo simulator, with its own configuration folder.
class CliTest : public ::testing::Test {
 protected:
  CliTest() {
    env_ = {"DEVBENCH_COMMON_APPDATA=" + dir_.path().string(),
            "CURL_CA_BUNDLE=" + sim_.ca_file().string(),
            "DEVBENCH_RECORD_FILE=" + (dir_ / "calls.log").string()};
    const std::string base = sim_.Https("");
    for (const auto& [key, value] :
         {std::pair{"login_url", base + "/oauth/token"},
          {"query_developer_info_url", base + "/developer/info.do"},
          {"check_sdk_update_url", base + "/sdk/getUpdateJson.do"},
          {"upload_need_update_file_info_url", base + "/sdk/getDownloadInfoList.do"},
          {"download_offline_package_url", sim_.Http("/sdk/getOfflineSetupInfo.do")},
          {"install_path", (dir_ / "install").string() + "/"}}) {
      EXPECT_EQ(Cli("config set " + std::string(key) + " " + value).exitCode, 0);
    }
  }

  // Runs "devbench-cli WORDS" through the shell, so tests can pipe into it.
  CliRun Cli(const std::string& words, const std::string& shellPrefix = "") {
    const auto output = dir_ / "cli-output.txt";
    const std::string command = shellPrefix + DEVBENCH_CLI + " " + words;
    const int code = test::RunProgram({"sh", "-c", command}, output, env_);
    return {code, ReadFileBytes(output)};
  }
  CliRun Login(const std::string& password = "Passw0rd!") {
    return Cli("login dev1@example.com", "printf '%s\\n' '" + password + "' | ");
  }

  test::SimProcess sim_;
  test::TempDir dir_;
  std::vector<std::string> env_;
};

}  // namespace devbench::test
