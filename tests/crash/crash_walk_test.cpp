// The crash-point walk of devbench-cli on Linux: an update (the first installation and a delta),
// a rollback back and forward, a repair (online and from a package) and an offline import.
#include <filesystem>
#include <set>
#include <string>

#include "tests/crash/crash_walk.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;
using test::WriteFileBytes;

TEST_F(CrashWalkTest, FirstInstallationAndUpdate) {
  WalkFirstInstallationAndUpdate(Recovery::kKilledToo);
}

TEST_F(CrashWalkTest, RollbackBackAndForward) { WalkRollbackBackAndForward(Recovery::kKilledToo); }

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
