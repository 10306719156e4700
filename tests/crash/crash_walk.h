#pragma once

// The crash-point walk: devbench-cli killed (SIGKILL) right before each durable step of an
// operation, N = 1, 2, ... until the operation finishes without reaching N, then started again.
// After each kill the next start must leave the old state or the new one exactly: every installed
// file, the kept build, config.ini's version, developer and sign-in; and the natural next step
// (the operation again) must reach the new state.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/vendor_sim_process.h"

namespace devbench {

// Relative path -> digest of every file. Folders do not count: the download makes the missing
// folders of the installation before anything is installed, and an empty folder is no file.
using Tree = std::map<std::string, std::string>;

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

// The devbench-cli the walk kills: the Linux build's, or the Windows build's run by wine.
struct WalkedProgram {
  // The command that starts it, before its own arguments.
  std::vector<std::string> command;
  // Whether the paths it is given are Windows paths (Wine's drive Z: is the Linux root). Windows
  // cannot hold two names that differ only in letter case, so its catalog has only one of them.
  bool windows = false;
};

class CrashWalkTest : public ::testing::Test {
 protected:
  explicit CrashWalkTest(WalkedProgram program = {{DEVBENCH_CLI}, false});

  // The simulator's addresses, the installation folder and the sign-in.
  void SetUp() override;

  std::vector<std::string> Environment() const;
  // Runs devbench-cli; with `crashAt` it is killed before that durable step, with 0 its steps are
  // only counted (StepsCounted). Its exit status, -1 when it was killed.
  int Cli(const std::vector<std::string>& words, const std::string& input = "",
          std::optional<long> crashAt = std::nullopt);
  // The durable steps of the last run with a crash point of 0.
  long StepsCounted() const;
  std::string Output() const { return test::ReadFileBytes(dir_ / "output.txt"); }
  // `path` as the walked program names it.
  std::string ProgramPath(const std::filesystem::path& path) const;
  // What the crash-point library needs in the program's environment besides the crash point.
  virtual std::vector<std::string> CrashEnvironment() const;

  // 2.0.0.0 installed, then updated to 2.0.0.1, which keeps 2.0.0.0.
  void InstallBothBuilds();
  void Offer(const std::string& version);

  State Read() const;
  void Save(const std::filesystem::path& copy) const;
  void Restore(const std::filesystem::path& copy) const;

  enum class Recovery { kStarted, kKilledToo };

  // The walk of `operation` from the state in `start`: returns how many crash points it has.
  // `eitherFiles` may each be mended or not by an operation stopped half-way; with kKilledToo the
  // start after each kill is walked as well. Only every stride_-th point is tried.
  long Walk(const std::vector<std::string>& operation, const std::filesystem::path& start,
            const std::set<std::string>& eitherFiles = {}, Recovery recovery = Recovery::kStarted);

  // The update walked from nothing to 2.0.0.0, then the delta to 2.0.0.1 (`recovery` for the
  // delta).
  void WalkFirstInstallationAndUpdate(Recovery recovery);
  // With both builds installed, the rollback back to 2.0.0.0 (`recovery` for it) and forward.
  void WalkRollbackBackAndForward(Recovery recovery);

  // Whether `state` is one a kill may leave; a failure says what it is instead.
  bool Consistent(const std::string& killedAt, const State& state, const State& before,
                  const State& after, const std::set<std::string>& eitherFiles) const;
  // The start after a kill is killed itself, at each of its own steps, and started once more.
  void WalkRecovery(const std::string& killedAt, const std::filesystem::path& crashed,
                    const State& before, const State& after,
                    const std::set<std::string>& eitherFiles);

  const WalkedProgram program_;
  // Every point is tried unless a quicker look asks for every n-th only.
  long stride_ = 1;
  test::TempDir dir_;
  const std::filesystem::path catalog_;
  test::SimProcess sim_;
  const std::filesystem::path work_ = dir_ / "work";
  const std::filesystem::path appData_ = work_ / "appdata";
  const std::filesystem::path install_ = work_ / "install" / "sdk";
  // The program's log, which the walk does not count.
  const std::filesystem::path log_ = appData_ / "tarnvale" / "sdk" / "log";
};

}  // namespace devbench
