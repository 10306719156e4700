#include "core/shared_folders.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/path_text.h"
#include "tests/support/access_rights.h"
#include "tests/support/links.h"
#include "tests/support/standings.h"
#include "tests/support/temp_dir.h"

namespace devbench {
namespace {

using platform::Standing;
using Owner = platform::Standing::Owner;
using test::Owned;

Standing Link() {
  Standing standing = Owned(Owner::kSystem);
  standing.link = true;
  return standing;
}

class SharedFoldersTest : public ::testing::Test {
 protected:
  const std::filesystem::path& root() const { return temp_.path(); }

  std::optional<std::filesystem::path> Check() const {
    return CheckSharedFolders(root(), platform::ProbeStanding);
  }

 private:
  test::TempDir temp_;
};

// What devbench makes is its own or the system's, and nobody else may add, change, remove or
// rename anything in it, as the system reads the rights back (on Windows the access list, which
// Wine keeps as Linux mode bits).
TEST_F(SharedFoldersTest, WhatItMakesNobodyElseMayChange) {
  EXPECT_EQ(Check(), std::nullopt);
  for (const SharedFolder& folder : SharedFolders(root())) {
    SCOPED_TRACE(platform::PathToUtf8(folder.path));
    const std::optional<Standing> standing = platform::ProbeStanding(folder.path);
    ASSERT_TRUE(standing.has_value());
    EXPECT_FALSE(standing->link);
    EXPECT_NE(standing->owner, Owner::kOther);
    EXPECT_FALSE(standing->others.add);
    EXPECT_FALSE(standing->others.replace);
  }
  EXPECT_EQ(Check(), std::nullopt) << "found again, the same folders pass";
}

TEST(SharedFolderRightsTest, AFolderEveryoneMayChangeIsRefused) {
  for (std::size_t i = 0; i < SharedFolders("").size(); ++i) {
    const test::TempDir root;
    ASSERT_EQ(CheckSharedFolders(root.path(), platform::ProbeStanding), std::nullopt);
    const std::filesystem::path folder = SharedFolders(root.path())[i].path;
    SCOPED_TRACE(platform::PathToUtf8(folder));
    test::LetEveryoneChange(folder);
    EXPECT_EQ(CheckSharedFolders(root.path(), platform::ProbeStanding), folder);
  }
}

// A link (under Wine a Linux link, which it shows as Windows shows a junction) in the log's place
// would take the appends of an elevated run wherever it points.
TEST_F(SharedFoldersTest, ALinkInAFoldersPlaceIsRefused) {
  const std::filesystem::path elsewhere = root() / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  std::filesystem::create_directories(root() / "tarnvale" / "sdk");
  const std::filesystem::path log = root() / "tarnvale" / "sdk" / "log";
  if (!test::MakeFolderLink(elsewhere, log)) GTEST_SKIP() << test::kNoLinks;
  EXPECT_EQ(Check(), log);
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

// The decision itself, for what the system cannot be made to show here: another owner (the tests
// can make no other account's folder), and the rights a folder in ProgramData takes over.
TEST(SharedFolderDecisionTest, OnlyTheSystemOrTheUserMayOwnItAndNobodyElseChangeIt) {
  const struct {
    const char* name;
    Standing standing;
    bool own;  // a folder of devbench's own, not `temp`
    bool may;
  } cases[] = {
      {"made by an administrator", Owned(Owner::kSystem), true, true},
      {"made by this user", Owned(Owner::kUser, {true, true}), true, true},
      {"made by another user", Owned(Owner::kOther), true, false},
      {"a link", Link(), true, false},
      {"ProgramData's rights: users add and own what they add",
       Owned(Owner::kSystem, {}, {true, false}), true, false},
      {"others may remove", Owned(Owner::kSystem, {}, {false, true}), true, false},
      {"temp, where users add their own", Owned(Owner::kSystem, {}, {true, false}), false, true},
      {"temp others may clear", Owned(Owner::kSystem, {}, {true, true}), false, false},
      {"temp made by another user", Owned(Owner::kOther), false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(MayUseSharedFolder(c.standing, c.own), c.may) << c.name;
}

// Each folder is judged after the one holding it, and the first that may not be used is named;
// one found missing is made, and judged as made.
TEST(SharedFolderDecisionTest, TheFirstRefusedFolderIsNamed) {
  const test::TempDir temp;
  const std::filesystem::path root = temp.path();
  std::map<std::filesystem::path, Standing> found = {
      {root / "tarnvale", Owned(Owner::kSystem)},
      {root / "tarnvale" / "sdk", Owned(Owner::kUser)},
      {root / "temp", Owned(Owner::kSystem, {}, {true, false})},
      {root / "temp" / "tarnvale", Owned(Owner::kOther)},
  };
  const StandingProbe probe = [&](const std::filesystem::path& path) -> std::optional<Standing> {
    if (const auto it = found.find(path); it != found.end()) return it->second;
    if (std::filesystem::exists(path)) return Owned(Owner::kSystem);
    return std::nullopt;
  };
  EXPECT_EQ(CheckSharedFolders(root, probe), root / "temp" / "tarnvale");
  EXPECT_TRUE(std::filesystem::is_directory(root / "tarnvale" / "sdk" / "log"));
  found[root / "tarnvale" / "sdk"] = Owned(Owner::kOther);
  EXPECT_EQ(CheckSharedFolders(root, probe), root / "tarnvale" / "sdk");
}

}  // namespace
}  // namespace devbench
