#include <gtest/gtest.h>

#include "platform/win32/override_text.h"

namespace devbench::platform {
namespace {

// An elevated process was given the environment of the user who asked for the rights, which
// that user's programs may set: it takes no folder and no authority from there. Wine runs every
// program elevated, so a test build takes them all the same; what only the packaged program does
// is shown here.
TEST(OverridesTest, AnElevatedProcessTakesNoneOutsideATestBuild) {
  const struct {
    bool elevated;
    bool testBuild;
    bool takes;
  } cases[] = {
      {false, false, true},
      {true, false, false},
      {false, true, true},
      {true, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TakesOverrides(c.elevated, c.testBuild), c.takes)
        << "elevated " << c.elevated << ", test build " << c.testBuild;
  }
}

}  // namespace
}  // namespace devbench::platform
