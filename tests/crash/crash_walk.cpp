/*
 * Provides the crash-point walk fixture. It builds a demo catalog with the vendor simulator,
 * points devbench-cli at it and signs in, then runs an operation once with crash point 0 to count
 * its durable steps and to record the states before and after. It then reruns the operation from
 * the same snapshot, killed at each point. Save and Restore copy the whole work folder so that
 * every run starts alike, and Read captures file digests and config values for comparison. After
 * each kill, a plain status run must leave the old state, the new state, or a mix that eitherFiles
 * allows, and repeating the operation must reach the new state; with kKilledToo, WalkRecovery also
 * kills that recovering start at each of its own points.
 */
#include "tests/crash/crash_walk.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <utility>
#include <sstream>

#include "config/config_store.h"
#include "tests/support/child_process.h"
#include "util/md5.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::WriteFileBytes;

// An error from the iterator ends the loop quietly, so a root that does not exist gives an empty
// tree rather than a failure.
Tree ReadTree(const fs::path& root) {
  Tree tree;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_directory()) {
      // generic_string keeps '/' separators, so keys match names such as "lib/kavrin_core.dll"
      // given in eitherFiles.
      tree[it->path().lexically_relative(root).generic_string()] = FileMd5Hex(it->path());
    }
  }
  return tree;
}

// Lists differences, with tree as the state seen and other as the reference: " +path" is only in
// tree, " ~path" has another digest, " -path" is only in other. For example, {a:1,b:2} against
// {b:3,c:4} gives " +a ~b -c", and equal trees give "".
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

// Build 2.0.0.0 and 2.0.0.1 of the demo catalog, without this program's own folder, which is the
// updater's business where the program replaces itself; with `letterCaseTwins`, two names that
// differ only in letter case (one of them changed), else only the changed one.
fs::path WalkCatalog(const fs::path& folder, bool letterCaseTwins) {
  const fs::path catalog = folder / "catalog";
  EXPECT_EQ(test::RunProgram({DEVBENCH_VENDOR_SIM, "demo", "--out", catalog.string()},
                             folder / "demo.txt"),
            0);
  // Both builds get the same edits, so case.h differs between them while Case.h, when written, is
  // identical in both.
  for (const char* version : {"2.0.0.0", "2.0.0.1"}) {
    const fs::path common = catalog / "versions" / version / "common";
    fs::remove_all(common / "tool");
    if (letterCaseTwins) {
      WriteFileBytes(common / "include" / "Case.h", "upper case, the same in both builds\n");
    }
    WriteFileBytes(common / "include" / "case.h", std::string("lower case of ") + version + "\n");
  }
  return catalog;
}

// Whether `state` is `after` but for some of `eitherFiles` still as they were `before` (a repair
// stopped half-way has mended some of them).
bool PartlyAfter(const State& state, const State& before, const State& after,
                 const std::set<std::string>& eitherFiles) {
  // A file counts as "as before" when it is absent in both states or has the same digest. Such
  // files take after's digest, and then the whole state must equal after. at() requires each of
  // eitherFiles to exist in after's installation.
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

}  // namespace

// catalog_ uses dir_ in this initializer list, which works because dir_ is declared before
// catalog_. sim_ is declared after catalog_, so it is started with the finished catalog.
// Letter-case twins are built only for the Linux program.
CrashWalkTest::CrashWalkTest(WalkedProgram program)
    : program_(std::move(program)),
      catalog_(WalkCatalog(dir_.path(), !program_.windows)),
      sim_({"--catalog", catalog_.string()}) {}

void CrashWalkTest::SetUp() {
  ASSERT_TRUE(sim_.started());
  fs::create_directories(install_);
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"login_url", sim_.Https("/oauth/token")},
           {"query_developer_info_url", sim_.Https("/developer/info.do")},
           {"check_sdk_update_url", sim_.Https("/sdk/getUpdateJson.do")},
           {"upload_need_update_file_info_url", sim_.Https("/sdk/getDownloadInfoList.do")},
           {"download_offline_package_url", sim_.Https("/sdk/getOfflineSetupInfo.do")},
           {"install_path", ProgramPath(install_)},
           // One file at a time: the steps come in the same order in every run.
           {"DOWNLOAD.connections", "1"}}) {
    // Values go through the walked program itself, so paths are written in its own form via
    // ProgramPath.
    ASSERT_EQ(Cli({"config", "set", key, value}), 0) << key << ": " << Output();
  }
  // The password reaches the program's standard input through the input file that Cli writes.
  ASSERT_EQ(Cli({"login", "dev1@example.com"}, "Passw0rd!\n"), 0) << Output();
}

// Under Wine, "/tmp/w/work" becomes "Z:\tmp\w\work"; on Linux the path is returned unchanged.
std::string CrashWalkTest::ProgramPath(const fs::path& path) const {
  if (!program_.windows) return path.string();
  std::string windows = "Z:" + path.string();
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return windows;
}

std::vector<std::string> CrashWalkTest::Environment() const {
  return {"DEVBENCH_COMMON_APPDATA=" + ProgramPath(appData_),
          "CURL_CA_BUNDLE=" + ProgramPath(sim_.ca_file()),
          "DEVBENCH_RECORD_FILE=" + ProgramPath(dir_ / "calls.log")};
}

// The preloaded library sees only steps under work_, and log_ is excluded from the count.
std::vector<std::string> CrashWalkTest::CrashEnvironment() const {
  return {"LD_PRELOAD=" + std::string(DEVBENCH_CRASH_SHIM),
          "DEVBENCH_CRASH_ROOTS=" + work_.string(), "DEVBENCH_CRASH_IGNORE=" + log_.string()};
}

int CrashWalkTest::Cli(const std::vector<std::string>& words, const std::string& input,
                       std::optional<long> crashAt) {
  std::vector<std::string> argv = program_.command;
  argv.insert(argv.end(), words.begin(), words.end());
  std::vector<std::string> env = Environment();
  if (crashAt) {
    const std::vector<std::string> crash = CrashEnvironment();
    env.insert(env.end(), crash.begin(), crash.end());
    env.push_back("DEVBENCH_CRASH_AT=" + std::to_string(*crashAt));
    // Every crash run writes its step count to the same file, so StepsCounted reads the latest
    // run.
    env.push_back("DEVBENCH_CRASH_COUNT=" + (dir_ / "steps.txt").string());
  }
  fs::path inputFile;
  if (!input.empty()) {
    inputFile = dir_ / "input.txt";
    WriteFileBytes(inputFile, input);
  }
  const int status = test::RunProgram(argv, dir_ / "output.txt", env, inputFile);
  // devbench-cli writes its first line before it changes anything. Under Wine a start that ends
  // with an error without a word was not made by Wine at all (seen once in about a thousand
  // starts under load): it is told and made once more; any other ending is the program's own.
  if (program_.windows && status > 0 && ReadFileBytes(dir_ / "output.txt").empty()) {
    std::fprintf(stderr, "crash walk: wine ended with %d without a word; started again\n", status);
    return test::RunProgram(argv, dir_ / "output.txt", env, inputFile);
  }
  return status;
}

long CrashWalkTest::StepsCounted() const {
  // strtol yields 0 when the file is empty or does not start with a number.
  return std::strtol(ReadFileBytes(dir_ / "steps.txt").c_str(), nullptr, 10);
}

void CrashWalkTest::InstallBothBuilds() {
  Offer("2.0.0.0");
  ASSERT_EQ(Cli({"update", "--sdk-version", "2.0.0.0"}), 0) << Output();
  Offer("2.0.0.1");
  ASSERT_EQ(Cli({"update"}), 0) << Output();
}

void CrashWalkTest::Offer(const std::string& version) {
  ASSERT_TRUE(sim_.SetSettings(R"({"offer_version":")" + version + R"("})"));
}

State CrashWalkTest::Read() const {
  const ConfigValues config = CConfigStore(appData_ / "tarnvale" / "sdk" / "config.ini").Values();
  // Kept builds are read from .devbench-previous beside the installation folder; signedIn only
  // says whether a token is stored.
  return {ReadTree(install_), ReadTree(install_.parent_path() / ".devbench-previous"),
          config.sdk_version, config.developer_id, !config.access_token.empty()};
}

void CrashWalkTest::Save(const fs::path& copy) const {
  // Removing the target first keeps an earlier snapshot from mixing into the new copy.
  fs::remove_all(copy);
  fs::copy(work_, copy, fs::copy_options::recursive);
}

void CrashWalkTest::Restore(const fs::path& copy) const {
  // The whole work folder is replaced, so appdata, config.ini and the installation all return
  // together.
  fs::remove_all(work_);
  fs::copy(copy, work_, fs::copy_options::recursive);
}

bool CrashWalkTest::Consistent(const std::string& killedAt, const State& state,
                               const State& before, const State& after,
                               const std::set<std::string>& eitherFiles) const {
  // A failure is recorded with ADD_FAILURE, which does not stop the test; the diffs against both
  // states show which files disagree.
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

void CrashWalkTest::WalkRecovery(const std::string& killedAt, const fs::path& crashed,
                                 const State& before, const State& after,
                                 const std::set<std::string>& eitherFiles) {
  // The loop ends at the first point the recovering start outlives. For example, a recovery with 3
  // steps is killed at points 1 to 3 and finishes at point 4. It also stops at the first
  // inconsistent state.
  for (long point = 1;; ++point) {
    Restore(crashed);
    if (Cli({"status"}, "", point) != -1) break;
    const std::string recoveryKilledAt = Output();
    EXPECT_EQ(Cli({"status"}), 0) << Output();
    if (!Consistent(killedAt + recoveryKilledAt, Read(), before, after, eitherFiles)) return;
  }
}

long CrashWalkTest::Walk(const std::vector<std::string>& operation, const fs::path& start,
                         const std::set<std::string>& eitherFiles, Recovery recovery) {
  Restore(start);
  const State before = Read();
  // Crash point 0 only counts the steps, giving the reference run and the after state.
  EXPECT_EQ(Cli(operation, "", 0), 0) << Output();
  const long steps = StepsCounted();
  const State after = Read();
  EXPECT_NE(before, after) << "the operation changes nothing";
  const fs::path crashed = dir_ / "crashed";
  int failures = 0;
  // For example, with 12 steps and a stride of 3, the points tried are 1, 4, 7, 10 and 13, and
  // point 13 finishes unkilled.
  for (long point = 1;; point += stride_) {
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
    // The snapshot is taken before the status run recovers it, so WalkRecovery replays the same
    // crashed folder.
    if (recovery == Recovery::kKilledToo) Save(crashed);
    // The next start: any command recovers first; status changes nothing else.
    EXPECT_EQ(Cli({"status"}), 0) << Output();
    const State recovered = Read();
    if (!Consistent(killedAt, recovered, before, after, eitherFiles)) {
      // After the tenth inconsistent kill the walk stops; an inconsistent kill skips the repeat
      // and the recovery walk.
      if (++failures == 10) break;
      continue;
    }
    // A kill that already recovered to the new state has nothing left to repeat.
    if (recovered != after) {
      EXPECT_EQ(Cli(operation), 0) << killedAt << ": the operation again\n" << Output();
      EXPECT_EQ(Read(), after) << killedAt << ": the operation again reaches the new state";
    }
    if (recovery == Recovery::kKilledToo)
      WalkRecovery(killedAt, crashed, before, after, eitherFiles);
  }
  if (stride_ == 1) {
    std::printf("%ld crash points\n", steps);
  } else {
    std::printf("%ld crash points, every %ld-th tried\n", steps, stride_);
  }
  return steps;
}


void CrashWalkTest::WalkFirstInstallationAndUpdate(Recovery recovery) {
  // The snapshot is taken after SetUp, with the user signed in and nothing installed. The first
  // walk uses the default kStarted.
  const fs::path empty = dir_ / "empty";
  Save(empty);
  Offer("2.0.0.0");
  EXPECT_GT(Walk({"update", "--sdk-version", "2.0.0.0"}, empty), 0);

  const fs::path installed = dir_ / "installed";
  Save(installed);
  Offer("2.0.0.1");
  EXPECT_GT(Walk({"update"}, installed, {}, recovery), 0);
}

void CrashWalkTest::WalkRollbackBackAndForward(Recovery recovery) {
  InstallBothBuilds();
  const fs::path updated = dir_ / "updated";
  Save(updated);
  EXPECT_GT(Walk({"rollback", "--yes"}, updated, {}, recovery), 0);
  const fs::path rolledBack = dir_ / "rolled-back";
  Save(rolledBack);
  EXPECT_GT(Walk({"rollback", "--yes"}, rolledBack), 0);
}

}  // namespace devbench
