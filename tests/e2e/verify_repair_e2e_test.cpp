#include <unistd.h>

#include <map>
#include <set>

#include "tests/e2e/devbench_fixture.h"
#include "tests/support/vendor_sim_process.h"

namespace devbench::test {
namespace {

namespace fs = std::filesystem;

// The real program verifies a damaged installation from its main menu and repairs it with the
// button the log then offers, fetching only the damaged files.
TEST_F(DevbenchE2eTest, VerifyAndRepairFromTheMainMenu) {
  if (geteuid() != 0) GTEST_SKIP() << "the update area needs root here";
  SimProcess sim({"--offer-version", "2.0.0.0"});
  ASSERT_TRUE(sim.started());
  const fs::path install = root_ / "install";
  WriteFileBytes(ConfigFile(), "[BASIC]\ninstall_path=" + install.string() + "/\n" +
                                   SimServiceLines(sim) + "developer_id=0000000100000002\n");
  const std::map<std::string, std::optional<std::string>> cliEnvironment = {
      {"DEVBENCH_COMMON_APPDATA", dataFolder_.string()},
      {"CURL_CA_BUNDLE", sim.ca_file().string()},
      {"DEVBENCH_RECORD_FILE", calls_.string()}};
  // The password reaches the tool on standard input through a here-document.
  ASSERT_EQ(Cli("login dev1@example.com <<'END'\nPassw0rd!\nEND", cliEnvironment), 0);
  ASSERT_EQ(Cli("update --sdk-version 2.0.0.0", cliEnvironment), 0);
  // Nothing cached: the repair has to fetch.
  fs::remove_all(dataFolder_ / "temp" / "tarnvale");
  // The call record starts empty, so any record file at the end means the repair ran something.
  fs::remove(calls_);
  // The header's installed content, kept for comparison after the repair.
  const std::string header = ReadFileBytes(install / "include" / "kavrin.h");
  WriteFileBytes(install / "include" / "kavrin.h", "edited by hand");
  fs::remove(install / "readme.txt");
  // Requests from this index on belong to the repair; the earlier ones came from the login and the
  // update.
  const std::size_t requestsBefore = sim.Log().size();

  WriteFileBytes(root_ / "script", "click btn_mainmenu\nmenu 校验安装\nclick btn_repair\n");
  StartDisplay();
  const auto app = StartDevbench({}, {{"CURL_CA_BUNDLE", sim.ca_file().string()},
                                      {"DEVBENCH_RECORD_FILE", calls_.string()},
                                      {"DEVBENCH_TEST_SCRIPT", (root_ / "script").string()}});
  ASSERT_TRUE(WaitUntilReady());
  // Done once the deleted file is back and the edited file has its installed content again.
  EXPECT_TRUE(WaitUntil(
      [&] {
        return fs::exists(install / "readme.txt") &&
               ReadFileBytes(install / "include" / "kavrin.h") == header;
      },
      kTimeout));
  ASSERT_NO_FATAL_FAILURE(ExitFromTray());
  ASSERT_TRUE(EndsCleanly(*app));

  std::multiset<std::string> fetched;
  const std::vector<Json::Value> log = sim.FinishedLog();
  for (std::size_t i = requestsBefore; i < log.size(); ++i) {
    if (log[i]["route"].asString() == "files") fetched.insert(log[i]["path"].asString());
  }
  EXPECT_EQ(fetched, (std::multiset<std::string>{"/files/2.0.0.0/common/include/kavrin.h",
                                                 "/files/2.0.0.0/common/readme.txt"}));
  EXPECT_FALSE(fs::exists(calls_)) << "nothing runs: " << ReadFileBytes(calls_);
  EXPECT_EQ(Cli("verify", cliEnvironment), 0);
}

}  // namespace
}  // namespace devbench::test
