#include <gtest/gtest.h>

#include "platform/elevation.h"
#include "tests/support/standings.h"

namespace devbench::platform {
namespace {

using Owner = Standing::Owner;
using test::Owned;

// Windows looks for a program's libraries in its folder first: a folder this user may change
// (an installation for this user alone) would let any program of the user's have its library run
// with administrator rights by the restart. A program running with them already gains nothing.
TEST(ElevatedRestartTest, OnlyFromWhatTheSystemAloneMayChangeUnlessElevatedAlready) {
  const Standing system = Owned(Owner::kSystem);
  const Standing perUser = Owned(Owner::kUser, {true, true});
  const Standing usersAdd = Owned(Owner::kSystem, {}, {true, false});
  const Standing userMayReplace = Owned(Owner::kSystem, {false, true});
  Standing link = system;
  link.link = true;
  const struct {
    const char* name;
    bool elevated;
    std::optional<Standing> folder;
    std::optional<Standing> program;
    bool may;
  } cases[] = {
      {"all users, in Program Files", false, system, system, true},
      {"this user alone, in LOCALAPPDATA", false, perUser, perUser, false},
      {"a folder users may add to (below C:)", false, usersAdd, system, false},
      {"a program the user may replace", false, system, userMayReplace, false},
      {"a folder that is a link", false, link, system, false},
      {"nothing to look at", false, std::nullopt, std::nullopt, false},
      {"this user alone, elevated already", true, perUser, perUser, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MayRestartElevated(c.elevated, c.folder, c.program), c.may) << c.name;
  }
}

}  // namespace
}  // namespace devbench::platform
