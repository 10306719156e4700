#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/recording_program.h"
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
            "DEVBENCH_RECORD_FILE=" + (dir_ / "calls.log").string(),
            // The SDK's programs are Windows programs, run as where Wine is installed.
            "PATH=" + PathWithWine()};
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
    const std::string command = shellPrefix + runAs_ + DEVBENCH_CLI + " " + words;
    const int code = test::RunProgram({"sh", "-c", command}, output, env_);
    return {code, ReadFileBytes(output)};
  }
  CliRun Login(const std::string& password = "Passw0rd!") {
    return Cli("login dev1@example.com", "printf '%s\\n' '" + password + "' | ");
  }

  // Runs "devbench-cli WORDS" (after `pipe`, which may feed it) and gives it `interrupts`
  // Ctrl+C, half a second apart, once the shell condition `ready` holds. A command still running
  // 30 seconds after it started is killed (exit 137), so one that ignores Ctrl+C fails the test
  // instead of hanging it.
  CliRun CliInterrupted(const std::string& words, const std::string& ready, int interrupts = 1,
                        const std::string& pipe = "") {
    std::string signals = "kill -INT $pid";
    for (int i = 1; i < interrupts; ++i) signals += "; sleep 0.5; kill -INT $pid";
    return Cli(words + " & pid=$!; i=0; until " + ready +
                   " || [ $i -ge 300 ]; do sleep 0.1; i=$((i+1)); done; " + signals + "; wait $pid",
               // --foreground: every Ctrl+C is passed on to the command alone (without it, timeout
               // ignores the ones after the first).
               pipe + "timeout --foreground --preserve-status -s KILL 30 ");
  }
  // The shell condition that holds once the simulator has seen one more request of `route`.
  std::string NextRequestSeen(const std::string& route) const {
    const std::filesystem::path log = sim_.state_dir() / "requests.jsonl";
    const std::string tag = "\"route\":\"" + route + "\"";
    std::size_t seen = 0;
    const std::string text = ReadFileBytes(log);
    for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
      ++seen;
    }
    return "[ $(grep -c '" + tag + "' '" + log.string() + "') -gt " + std::to_string(seen) + " ]";
  }
  // Installs the older build, so that an update has an uninstaller to run.
  void InstallOldBuild() {
    ASSERT_EQ(Login().exitCode, 0);
    ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":"2.0.0.0"})"));
    CliRun install = Cli("update --sdk-version 2.0.0.0");
    ASSERT_EQ(install.exitCode, 0) << install.output;
    ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":""})"));
  }

  test::SimProcess sim_;
  test::TempDir dir_;
  std::vector<std::string> env_;
  // Put before the program, it runs the program as another user (as "setpriv … " does).
  std::string runAs_;
};

}  // namespace devbench::test
