// The crash-point walk of the Windows build's devbench-cli.exe under Wine: an update (the first
// installation and a delta) and a rollback back and forward, through the Windows file calls.
//
// The program is killed as on Linux, by the crash-point library, which goes both into the Wine
// process running it and into the Wine server that makes, opens, renames and removes files on its
// behalf; they count the steps together in a shared file. So this walk runs with a Wine server
// of its own for the prefix in WINEPREFIX, started with the library and ended with the test.
// DEVBENCH_WINDOWS_CLI names the Linux path of devbench-cli.exe (scripts/windows-test sets both).
//
// It tries every crash point; the start after a kill is not killed again here (the Linux walk
// does that), as a start under Wine costs several times one on Linux. DEVBENCH_CRASH_WALK_STRIDE=3
// tries every third point only, for a quicker look.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/crash/crash_walk.h"
#include "tests/support/child_process.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;

// The size of the file the library counts in; it holds the Wine server's pid at this offset.
constexpr std::size_t kSharedSize = 64;
constexpr std::size_t kServerPidOffset = 20;

long Stride() {
  const char* stride = std::getenv("DEVBENCH_CRASH_WALK_STRIDE");
  return stride ? std::max(1L, std::strtol(stride, nullptr, 10)) : 1;
}

std::string WindowsCli() {
  const char* cli = std::getenv("DEVBENCH_WINDOWS_CLI");
  return cli ? cli : "";
}

class CrashWalkUnderWineTest : public CrashWalkTest {
 protected:
  CrashWalkUnderWineTest() : CrashWalkTest({{"wine", WindowsCli()}, true}) { stride_ = Stride(); }
  ~CrashWalkUnderWineTest() override {
    if (serverStarted_) test::RunProgram({"wineserver", "-k"}, dir_ / "wineserver-end.txt");
  }

  void SetUp() override {
    if (WindowsCli().empty() || !std::getenv("WINEPREFIX")) {
      GTEST_SKIP() << "runs only with DEVBENCH_WINDOWS_CLI and WINEPREFIX set "
                      "(scripts/windows-test sets them)";
    }
    // A Wine server already running for the prefix would do the file steps uncounted.
    test::RunProgram({"wineserver", "-k"}, dir_ / "wineserver-end.txt");
    test::WriteFileBytes(shared_, std::string(kSharedSize, '\0'));
    ASSERT_EQ(test::RunProgram({"wineserver", "-p"}, dir_ / "wineserver.txt", CrashEnvironment()),
              0)
        << test::ReadFileBytes(dir_ / "wineserver.txt");
    serverStarted_ = true;
    ASSERT_NE(test::ReadFileBytes(shared_).substr(kServerPidOffset, 4), std::string(4, '\0'))
        << "the Wine server does not carry the crash-point library";
    CrashWalkTest::SetUp();
  }

  std::vector<std::string> CrashEnvironment() const override {
    std::vector<std::string> env = CrashWalkTest::CrashEnvironment();
    env.push_back("DEVBENCH_CRASH_SHARED=" + shared_.string());
    return env;
  }

  const fs::path shared_ = dir_ / "crash-steps";
  bool serverStarted_ = false;
};

TEST_F(CrashWalkUnderWineTest, FirstInstallationAndUpdate) {
  WalkFirstInstallationAndUpdate(Recovery::kStarted);
}

TEST_F(CrashWalkUnderWineTest, RollbackBackAndForward) {
  WalkRollbackBackAndForward(Recovery::kStarted);
}

}  // namespace
}  // namespace devbench
