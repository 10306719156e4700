#include <gtest/gtest.h>

#include <optional>

#include "platform/folders.h"
#include "platform/product_version.h"
#include "tests/support/temp_dir.h"

namespace devbench::platform {
namespace {

using test::TempDir;
using test::WriteFileBytes;

// devbench_stamp_package_version puts the version where each system keeps it: the ELF
// package-metadata note on Linux, the version resource on Windows. The helper program carries
// 2.2.0.34966.
TEST(VersionStampTest, ReadsWhatTheBuildStamped) {
  EXPECT_EQ(ReadProductVersion(DEVBENCH_TEST_HELPER), "2.2.0.34966");
}

TEST(VersionStampTest, NothingWithoutAStamp) {
  TempDir dir;
  WriteFileBytes(dir / "readme.txt", "version=2.2.0.34966\n");
  EXPECT_EQ(ReadProductVersion(dir / "readme.txt"), std::nullopt);
  EXPECT_EQ(ReadProductVersion(dir / "absent.exe"), std::nullopt);
  EXPECT_EQ(ReadProductVersion(dir.path()), std::nullopt);
  EXPECT_EQ(ReadProductVersion(ExecutablePath()), std::nullopt);  // this test is not stamped
}

}  // namespace
}  // namespace devbench::platform
