#include <gtest/gtest.h>

#include <string>

#include "platform/autostart.h"
#include "platform/folders.h"
#include "platform/path_text.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/platform/scoped_env.h"

namespace devbench::platform {
namespace {

using test::ReadFileBytes;
using test::ScopedEnv;
using test::TempDir;

// Tests, the demo and portable setups put every machine-wide place elsewhere, on both systems,
// so that nothing touches ProgramData, Program Files, /var/lib, /opt, the Run key or
// /etc/xdg/autostart.
class SetupOverridesTest : public ::testing::Test {
 protected:
  TempDir root_;
  ScopedEnv app_data_{"DEVBENCH_COMMON_APPDATA", PathToUtf8(root_ / "data")};
  ScopedEnv program_files_{"DEVBENCH_PROGRAM_FILES", PathToUtf8(root_ / "programs")};
  ScopedEnv autostart_{"DEVBENCH_AUTOSTART_DIR", PathToUtf8(root_ / "autostart")};
};

TEST_F(SetupOverridesTest, EveryFolderFollowsItsOverride) {
  const InstallationSetup setup = ResolveSetup();
  EXPECT_EQ(setup.app_data_root, root_ / "data");
  EXPECT_EQ(setup.program_files, root_ / "programs");
  EXPECT_EQ(setup.autostart, root_ / "autostart");
  EXPECT_EQ(CommonAppDataFolder(), root_ / "data");
  EXPECT_EQ(ProgramFilesFolder(), root_ / "programs");
  EXPECT_EQ(AutostartFolder(), root_ / "autostart");
  EXPECT_NE(DescribeSetup(setup).find("DEVBENCH_COMMON_APPDATA is set"), std::string::npos);
}

// Linux writes a desktop entry, Windows the Run value, here into Run.ini in place of the registry.
TEST_F(SetupOverridesTest, AutostartGoesIntoTheOverriddenFolder) {
#ifdef _WIN32
  const std::filesystem::path program = L"C:\\Program Files (x86)\\tarnvale\\devbench.exe";
  const std::filesystem::path entry = root_ / "autostart" / "Run.ini";
  const std::string on =
      "[Run]\r\ndevbench=\"C:\\Program Files (x86)\\tarnvale\\devbench.exe\" -hide\r\n";
  const std::string off = "[Run]\r\ndevbench=\r\n";
#else
  const std::filesystem::path program = "/opt/tarnvale/devbench";
  const std::filesystem::path entry = root_ / "autostart" / "devbench.desktop";
  const std::string on = "Exec=/opt/tarnvale/devbench -hide\n";
  const std::string off = "Hidden=true\n";
#endif
  ASSERT_EQ(WriteAutostartEntry(program, true), 0);
  EXPECT_NE(ReadFileBytes(entry).find(on), std::string::npos) << ReadFileBytes(entry);
  ASSERT_EQ(WriteAutostartEntry(program, false), 0);
  EXPECT_NE(ReadFileBytes(entry).find(off), std::string::npos) << ReadFileBytes(entry);
}

}  // namespace
}  // namespace devbench::platform
