#include "util/product_version_text.h"

#include <gtest/gtest.h>

#include "platform/folders.h"
#include "tests/support/temp_dir.h"

namespace devbench {
namespace {

// This test program is stamped with the version below at link time (see CMakeLists.txt).
TEST(ProductVersionTextTest, ReadsTheStampedVersion) {
  EXPECT_EQ(GetProductVersionText(platform::ExecutablePath()), "2.2.0.34966");
}

TEST(ProductVersionTextTest, UnknownVersionShowsPlaceholder) {
  test::TempDir temp;
  const std::filesystem::path text = temp.path() / "readme.txt";
  test::WriteFileBytes(text, "not a program\n");
  EXPECT_EQ(GetProductVersionText(text), "x.x.x.x");
  EXPECT_EQ(GetProductVersionText(temp.path() / "missing.exe"), "x.x.x.x");
  EXPECT_EQ(GetProductVersionText(temp.path()), "x.x.x.x");
}

}  // namespace
}  // namespace devbench
