/*
 * Tests WriteAutostartEntry, which writes a desktop entry into the folder named by an environment
 * variable. The fixture points that variable at a path under a temporary root that does not exist
 * yet, so each write must create the folder. The expected files show that the entry always starts
 * the program with -hide. Switching off keeps the entry but marks it Hidden.
 */
#include "platform/autostart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/unit/platform/scoped_env.h"

namespace devbench::platform {
namespace {

using test::ReadFileBytes;
using test::ScopedEnv;
using test::TempDir;
using test::WriteFileBytes;

class AutostartTest : public ::testing::Test {
 protected:
  TempDir root_;
  std::filesystem::path folder_ = root_ / "xdg" / "autostart";  // not there yet
  // Members initialize in declaration order, so folder_ is already formed when env_ reads it.
  ScopedEnv env_{"DEVBENCH_AUTOSTART_DIR", folder_.string()};
  std::filesystem::path entry_ = folder_ / "devbench.desktop";
};

TEST_F(AutostartTest, SwitchedOnStartsHidden) {
  ASSERT_EQ(WriteAutostartEntry("/opt/tarnvale/devbench", true), 0);
  EXPECT_EQ(ReadFileBytes(entry_),
            "[Desktop Entry]\nType=Application\nName=devbench\n"
            "Exec=/opt/tarnvale/devbench -hide\nTryExec=/opt/tarnvale/devbench\n"
            "X-GNOME-Autostart-enabled=true\n");
  struct stat info {};
  ASSERT_EQ(stat(entry_.c_str(), &info), 0);
  // The entry is readable by everyone but writable only by its owner.
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(AutostartTest, SwitchedOffTheEntryStaysHidden) {
  ASSERT_EQ(WriteAutostartEntry("/opt/tarnvale/devbench", true), 0);
  ASSERT_EQ(WriteAutostartEntry("/opt/tarnvale/devbench", false), 0);
  EXPECT_EQ(ReadFileBytes(entry_),
            "[Desktop Entry]\nType=Application\nName=devbench\n"
            "Exec=/opt/tarnvale/devbench -hide\nTryExec=/opt/tarnvale/devbench\n"
            "X-GNOME-Autostart-enabled=false\nHidden=true\n");
  // No temporary file with the .new suffix stays behind after the rewrite.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "devbench.desktop.new"));
}

TEST_F(AutostartTest, QuotesAnExecutablePathThatNeedsIt) {
  // Quoted by the Exec rules (\" and \\ inside quotes, %% for %), then \\ once more for the
  // string escapes of the file format; TryExec gets the string escapes only.
  ASSERT_EQ(WriteAutostartEntry("/opt/my tools/100%/\"dev\\bench\"", true), 0);
  EXPECT_NE(ReadFileBytes(entry_).find(
                "\nExec=\"/opt/my tools/100%%/\\\\\"dev\\\\\\\\bench\\\\\"\" -hide\n"
                "TryExec=/opt/my tools/100%/\"dev\\\\bench\"\n"),
            std::string::npos)
      << ReadFileBytes(entry_);
}

TEST_F(AutostartTest, ReportsTheErrorWhenTheFolderCannotBeMade) {
  // A plain file where the folder's parent should be makes creating the folder fail, and the
  // nonzero result reports it.
  WriteFileBytes(root_ / "xdg", "a file where the folder should be");
  EXPECT_NE(WriteAutostartEntry("/opt/tarnvale/devbench", true), 0);
}

}  // namespace
}  // namespace devbench::platform
