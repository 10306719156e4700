// devbench-cli killed (SIGKILL) right before each durable step of an operation, N = 1, 2, ...
// until the operation finishes without reaching N, then started again. After each kill the next
// start must leave the old state or the new one exactly: every installed file, the kept build,
// config.ini's version, developer and sign-in; and the natural next step (the operation again)
// must reach the new state.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vendor_sim_process.h"
#include "util/md5.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::WriteFileBytes;

// Relative path -> digest of every file. Folders do not count: the download makes the missing
// folders of the installation before anything is installed, and an empty folder is no file.
using Tree = std::map<std::string, std::string>;

Tree ReadTree(const fs::path& root) {
  Tree tree;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_directory()) {
      tree[it->path().lexically_relative(root).generic_string()] = FileMd5Hex(it->path());
    }
  }
  return tree;
}

std::string Describe(const Tree& tree, const Tree& other) {
  std::ostringstream text;
  for (const auto& [path, digest] : tree) {
    const auto there = other.find(path);
    if (there == other.end()) {
      text << " +" << path;
    } else if (there->second != digest) {
      text << " ~" << path;
    }
  }
  for (const auto& [path, digest] : other) {
    if (!tree.contains(path)) text << " -" << path;
  }
  return text.str();
}

// What a start of devbench finds: the installation, the kept builds beside it and what
// config.ini says of them.
struct State {
  Tree install;
  Tree kept;
  std::string version;
  std::string developer;
  bool signedIn = false;

  bool operator==(const State&) const = default;
};

// Build 2.0.0.0 and 2.0.0.1 of the demo catalog, with two names that differ only in letter case
// (one of them changed) and without this program's own folder, which is the updater's business
// where the program replaces itself.
fs::path WalkCatalog(const fs::path& folder) {
  const fs::path catalog = folder / "catalog";
  EXPECT_EQ(test::RunProgram({DEVBENCH_VENDOR_SIM, "demo", "--out", catalog.string()},
                             folder / "demo.txt"),
            0);
  for (const char* version : {"2.0.0.0", "2.0.0.1"}) {
    const fs::path common = catalog / "versions" / version / "common";
    fs::remove_all(common / "tool");
    WriteFileBytes(common / "include" / "Case.h", "upper case, the same in both builds\n");
    WriteFileBytes(common / "include" / "case.h", std::string("lower case of ") + version + "\n");
  }
  return catalog;
}

class CrashWalkTest : public ::testing::Test {
 protected:
  CrashWalkTest() {
    EXPECT_TRUE(sim_.started());
    fs::create_directories(install_);
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"login_url", sim_.Https("/oauth/token")},
             {"query_developer_info_url", sim_.Https("/developer/info.do")},
             {"check_sdk_update_url", sim_.Https("/sdk/getUpdateJson.do")},
             {"upload_need_update_file_info_url", sim_.Https("/sdk/getDownloadInfoList.do")},
             {"download_offline_package_url", sim_.Https("/sdk/getOfflineSetupInfo.do")},
             {"install_path", install_.string()},
             // One file at a time: the steps come in the same order in every run.
             {"DOWNLOAD.connections", "1"}}) {
      EXPECT_EQ(Cli({"config", "set", key, value}), 0) << key << ": " << Output();
    }
    EXPECT_EQ(Cli({"login", "dev1@example.com"}, "Passw0rd!\n"), 0) << Output();
  }

  std::vector<std::string> Environment() const {
    return {"DEVBENCH_COMMON_APPDATA=" + appData_.string(),
            "CURL_CA_BUNDLE=" + sim_.ca_file().string(),
            "DEVBENCH_RECORD_FILE=" + (dir_ / "calls.log").string()};
  }

  // Runs devbench-cli; with `crashAt` it is killed before that durable step. Its exit status, -1
  // when it was killed.
  int Cli(const std::vector<std::string>& words, const std::string& input = "", long crashAt = 0) {
    std::vector<std::string> argv{DEVBENCH_CLI};
    argv.insert(argv.end(), words.begin(), words.end());
    std::vector<std::string> env = Environment();
    if (crashAt > 0) {
      env.insert(
          env.end(),
          {"LD_PRELOAD=" + std::string(DEVBENCH_CRASH_SHIM),
           "DEVBENCH_CRASH_AT=" + std::to_string(crashAt), "DEVBENCH_CRASH_ROOTS=" + work_.string(),
           "DEVBENCH_CRASH_IGNORE=" + (appData_ / "tarnvale" / "sdk" / "log").string()});
    }
    fs::path inputFile;
    if (!input.empty()) {
      inputFile = dir_ / "input.txt";
      WriteFileBytes(inputFile, input);
    }
    return test::RunProgram(argv, dir_ / "output.txt", env, inputFile);
  }
  std::string Output() const { return ReadFileBytes(dir_ / "output.txt"); }

  // 2.0.0.0 installed, then updated to 2.0.0.1, which keeps 2.0.0.0.
  void InstallBothBuilds() {
    Offer("2.0.0.0");
    ASSERT_EQ(Cli({"update", "--sdk-version", "2.0.0.0"}), 0) << Output();
    Offer("2.0.0.1");
    ASSERT_EQ(Cli({"update"}), 0) << Output();
  }

  void Offer(const std::string& version) {
    ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":")" + version + R"("})"));
  }

  State Read() const {
    const ConfigValues config = CConfigStore(appData_ / "tarnvale" / "sdk" / "config.ini").Values();
    return {ReadTree(install_), ReadTree(install_.parent_path() / ".devbench-previous"),
            config.sdk_version, config.developer_id, !config.access_token.empty()};
  }

  void Save(const fs::path& copy) const {
    fs::remove_all(copy);
    fs::copy(work_, copy, fs::copy_options::recursive);
  }
  void Restore(const fs::path& copy) const {
    fs::remove_all(work_);
    fs::copy(copy, work_, fs::copy_options::recursive);
  }

  // Whether `state` is `after` but for some of `eitherFiles` still as they were `before` (a
  // repair stopped half-way has mended some of them).
  static bool PartlyAfter(const State& state, const State& before, const State& after,
                          const std::set<std::string>& eitherFiles) {
    State mixed = state;
    for (const std::string& file : eitherFiles) {
      const auto it = mixed.install.find(file);
      const auto was = before.install.find(file);
      const bool asBefore = it == mixed.install.end()
                                ? was == before.install.end()
                                : was != before.install.end() && it->second == was->second;
      if (asBefore) mixed.install[file] = after.install.at(file);
    }
    return mixed == after;
  }

  // Whether `state` is one a kill may leave; a failure says what it is instead.
  bool Consistent(const std::string& killedAt, const State& state, const State& before,
                  const State& after, const std::set<std::string>& eitherFiles) const {
    if (state == before || state == after || PartlyAfter(state, before, after, eitherFiles)) {
      return true;
    }
    ADD_FAILURE() << killedAt << "  leaves, against the old state: install"
                  << Describe(state.install, before.install) << " | kept"
                  << Describe(state.kept, before.kept) << "; against the new state: install"
                  << Describe(state.install, after.install) << " | kept"
                  << Describe(state.kept, after.kept) << "; version " << state.version
                  << " developer " << state.developer << " signed in " << state.signedIn;
    return false;
  }

  // The start after a kill is killed itself, at each of its own steps, and started once more.
  void WalkRecovery(const std::string& killedAt, const fs::path& crashed, const State& before,
                    const State& after, const std::set<std::string>& eitherFiles) {
    for (long point = 1;; ++point) {
      Restore(crashed);
      if (Cli({"status"}, "", point) != -1) break;
      const std::string recoveryKilledAt = Output();
      EXPECT_EQ(Cli({"status"}), 0) << Output();
      if (!Consistent(killedAt + recoveryKilledAt, Read(), before, after, eitherFiles)) return;
    }
  }

  enum class Recovery { kStarted, kKilledToo };

  // The walk of `operation` from the state in `start`: returns how many crash points it has.
  // `eitherFiles` may each be mended or not by an operation stopped half-way; with kKilledToo the
  // start after each kill is walked as well.
  long Walk(const std::vector<std::string>& operation, const fs::path& start,
            const std::set<std::string>& eitherFiles = {}, Recovery recovery = Recovery::kStarted) {
    Restore(start);
    const State before = Read();
    EXPECT_EQ(Cli(operation), 0) << Output();
    const State after = Read();
    EXPECT_NE(before, after) << "the operation changes nothing";
    const fs::path crashed = dir_ / "crashed";
    long point = 1;
    int failures = 0;
    for (;; ++point) {
      Restore(start);
      const int status = Cli(operation, "", point);
      const std::string killedAt = Output();
      if (status != -1) {
        EXPECT_EQ(status, 0) << killedAt;
        EXPECT_EQ(Read(), after) << "finished without reaching crash point " << point;
        break;
      }
      EXPECT_NE(killedAt.find("crash point"), std::string::npos)
          << "not killed by a crash point: " << killedAt;
      Save(crashed);
      // The next start: any command recovers first; status changes nothing else.
      EXPECT_EQ(Cli({"status"}), 0) << Output();
      const State recovered = Read();
      if (!Consistent(killedAt, recovered, before, after, eitherFiles)) {
        if (++failures == 10) break;
        continue;
      }
      if (recovered != after) {
        EXPECT_EQ(Cli(operation), 0) << killedAt << ": the operation again\n" << Output();
        EXPECT_EQ(Read(), after) << killedAt << ": the operation again reaches the new state";
      }
      if (recovery == Recovery::kKilledToo)
        WalkRecovery(killedAt, crashed, before, after, eitherFiles);
    }
    std::printf("%ld crash points\n", point - 1);
    return point - 1;
  }

  test::TempDir dir_;
  const fs::path catalog_ = WalkCatalog(dir_.path());
  test::SimProcess sim_{{"--catalog", catalog_.string()}};
  const fs::path work_ = dir_ / "work";
  const fs::path appData_ = work_ / "appdata";
  const fs::path install_ = work_ / "install" / "sdk";
};

TEST_F(CrashWalkTest, FirstInstallationAndUpdate) {
  const fs::path empty = dir_ / "empty";
  Save(empty);
  Offer("2.0.0.0");
  EXPECT_GT(Walk({"update", "--sdk-version", "2.0.0.0"}, empty), 0);

  const fs::path installed = dir_ / "installed";
  Save(installed);
  Offer("2.0.0.1");
  EXPECT_GT(Walk({"update"}, installed, {}, Recovery::kKilledToo), 0);
}

TEST_F(CrashWalkTest, RollbackBackAndForward) {
  InstallBothBuilds();
  const fs::path updated = dir_ / "updated";
  Save(updated);
  EXPECT_GT(Walk({"rollback", "--yes"}, updated, {}, Recovery::kKilledToo), 0);
  const fs::path rolledBack = dir_ / "rolled-back";
  Save(rolledBack);
  EXPECT_GT(Walk({"rollback", "--yes"}, rolledBack), 0);
}

// Two files damaged: one changed, one gone. A repair stopped half-way may have mended either.
TEST_F(CrashWalkTest, RepairOnlineAndFromAPackage) {
  InstallBothBuilds();
  const fs::path package = dir_ / "sdk-2.0.0.1.zip";
  ASSERT_EQ(Cli({"offline-download", package.string()}), 0) << Output();
  WriteFileBytes(install_ / "lib" / "kavrin_core.dll", "damaged");
  fs::remove(install_ / "include" / "case.h");
  const fs::path damaged = dir_ / "damaged";
  Save(damaged);
  const std::set<std::string> either{"lib/kavrin_core.dll", "include/case.h"};
  EXPECT_GT(Walk({"repair", "--yes"}, damaged, either), 0);
  EXPECT_GT(Walk({"repair", "--yes", "--from", package.string()}, damaged, either), 0);
}

TEST_F(CrashWalkTest, OfflineImport) {
  Offer("2.0.0.1");
  const fs::path package = dir_ / "sdk-2.0.0.1.zip";
  ASSERT_EQ(Cli({"offline-download", package.string()}), 0) << Output();
  Offer("2.0.0.0");
  ASSERT_EQ(Cli({"update", "--sdk-version", "2.0.0.0"}), 0) << Output();
  const fs::path installed = dir_ / "installed";
  Save(installed);
  EXPECT_GT(Walk({"offline-import", package.string(), "--yes"}, installed), 0);
}

}  // namespace
}  // namespace devbench
