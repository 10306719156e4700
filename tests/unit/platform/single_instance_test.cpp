#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/path_text.h"
#include "platform/process.h"
#include "tests/support/temp_dir.h"

namespace devbench::platform {
namespace {

using test::TempDir;

// What another process gets when it asks for the lock: the helper program asks and ends with 10
// plus the outcome.
std::optional<int> OtherProcessTakes(const std::string& name) {
#ifdef _WIN32
  // A Windows program splits its command line itself, honouring quotes.
  const std::string word = "\"" + name + "\"";
#else
  const std::string word = name;
#endif
  const std::optional<int> code =
      RunProgramAndWait(DEVBENCH_TEST_HELPER, word + " take-instance-lock");
  if (!code) return std::nullopt;
  return *code - 10;
}

// A lock file under flock on Linux, a named mutex on Windows (named by the same text, its
// backslashes made forward slashes): either way another process finds it taken while this one
// holds it, and free once released.
TEST(SingleInstanceTest, AnotherProcessFindsTheLockHeldUntilItIsReleased) {
  TempDir dir;
  const std::string name = PathToUtf8(dir / "TARNDEVBENCH.lock");
  ASSERT_EQ(AcquireSingleInstanceLock(PathFromUtf8(name)), InstanceLock::Acquired);
  EXPECT_TRUE(HoldsSingleInstanceLock());
  EXPECT_EQ(OtherProcessTakes(name), static_cast<int>(InstanceLock::HeldElsewhere));
  ReleaseSingleInstanceLock();
  EXPECT_FALSE(HoldsSingleInstanceLock());
  ReleaseSingleInstanceLock();  // a second release finds nothing to do
  EXPECT_EQ(OtherProcessTakes(name), static_cast<int>(InstanceLock::Acquired));
}

}  // namespace
}  // namespace devbench::platform
