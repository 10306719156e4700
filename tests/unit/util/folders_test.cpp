#include "util/folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/links.h"
#include "tests/support/temp_dir.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;

class FoldersTest : public ::testing::Test {
 protected:
  const fs::path& root() const { return temp_.path(); }

  // Every entry below `folder`, as paths relative to it, without following links.
  static std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      names.push_back(fs::relative(entry.path(), folder).generic_string());
    }
    return names;
  }

 private:
  test::TempDir temp_;
};

struct CreateCase {
  std::string_view name;
  std::string_view file;  // below the test folder, written with either separator
  // Every folder there afterwards: nothing else, so no file, no name holding a backslash and no
  // other spelling of a name. The same on both systems, though Windows also reads "\\" as a
  // separator and ignores letter case when it looks a name up.
  std::vector<std::string> listing;
};

const CreateCase kCreateCases[] = {
    {"nested file", "a/b/c.txt", {"a", "a/b"}},
    {"backslashes", "a\\b\\c.txt", {"a", "a/b"}},
    {"mixed separators", "a/b\\c\\d.txt", {"a", "a/b", "a/b/c"}},
    {"dot-dot resolved first", "a/../b/c.txt", {"b"}},
    {"dot-dot with backslashes", "a\\..\\b\\c.txt", {"b"}},
    {"dot and doubled separators", "x/.//y\\\\z.txt", {"x", "x/y"}},
    {"folder path with slash", "sdk/", {"sdk"}},
    {"folder path with backslash", "tarnvale\\sdk\\", {"tarnvale", "tarnvale/sdk"}},
    {"letter case kept", "Tarnvale/SDK/f.txt", {"Tarnvale", "Tarnvale/SDK"}},
};

TEST_F(FoldersTest, CreateParentFoldersMakesEveryMissingFolder) {
  for (const CreateCase& c : kCreateCases) {
    SCOPED_TRACE(std::string(c.name));
    const fs::path base = root() / std::string(c.name);
    fs::create_directory(base);
    CreateParentFolders(base.string() + "/" + std::string(c.file));
    std::vector<std::string> listing = Listing(base);
    std::sort(listing.begin(), listing.end());
    EXPECT_EQ(listing, c.listing);
  }
}

TEST_F(FoldersTest, CreateParentFoldersIsSilentWhenAFileBlocksTheWay) {
  test::WriteFileBytes(root() / "blocker", "keep");
  CreateParentFolders(root() / "blocker" / "sub" / "f.txt");
  EXPECT_TRUE(fs::is_regular_file(root() / "blocker"));
  CreateParentFolders("");
  CreateParentFolders("just-a-name.txt");
}

TEST_F(FoldersTest, DeleteFolderContentsEmptiesANestedTree) {
  const fs::path folder = root() / "download";
  fs::create_directories(folder / "a" / "b" / "c");
  fs::create_directories(folder / "empty");
  test::WriteFileBytes(folder / "top.bin", "data");
  test::WriteFileBytes(folder / ".hidden", "data");
  test::WriteFileBytes(folder / "a" / "one.txt", "data");
  test::WriteFileBytes(folder / "a" / "b" / "c" / "deep.txt", "data");

  EXPECT_FALSE(DeleteFolderContents(folder));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(FoldersTest, DeleteFolderContentsAcceptsATrailingSeparator) {
  const fs::path folder = root() / "download";
  fs::create_directories(folder / "a");
  test::WriteFileBytes(folder / "a" / "f", "data");
  EXPECT_FALSE(DeleteFolderContents(folder.string() + "//"));
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(FoldersTest, DeleteFolderContentsRemovesLinksButNeverTheirTargets) {
  if (!test::CanCreateLinks()) GTEST_SKIP() << test::kNoLinks;
  const fs::path outside = root() / "outside";
  fs::create_directories(outside / "inner");
  test::WriteFileBytes(outside / "precious.txt", "keep me");
  test::WriteFileBytes(outside / "inner" / "nested.txt", "keep me too");

  const fs::path folder = root() / "download";
  fs::create_directories(folder / "sub");
  fs::create_directory_symlink(outside, folder / "link-to-folder");
  fs::create_directory_symlink(outside, folder / "sub" / "deeper-link");
  fs::create_symlink(outside / "precious.txt", folder / "link-to-file");
  fs::create_symlink(root() / "nowhere", folder / "dangling");

  EXPECT_FALSE(DeleteFolderContents(folder));
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(Listing(outside).size(), 3u);
  EXPECT_TRUE(fs::is_regular_file(outside / "precious.txt"));
  EXPECT_TRUE(fs::is_regular_file(outside / "inner" / "nested.txt"));
}

TEST_F(FoldersTest, DeleteFolderContentsOfWhatCannotBeListedFails) {
  test::WriteFileBytes(root() / "plain.txt", "data");
  EXPECT_TRUE(DeleteFolderContents(root() / "missing"));
  EXPECT_TRUE(DeleteFolderContents(root() / "plain.txt"));
  EXPECT_TRUE(fs::exists(root() / "plain.txt"));
}

TEST_F(FoldersTest, RemoveTreeRemovesTheFolderWithEverythingInIt) {
  const fs::path tree = root() / "kept" / "2.0.0.0";
  fs::create_directories(tree / "a" / "b");
  fs::create_directories(tree / "empty");
  test::WriteFileBytes(tree / "top.bin", "data");
  test::WriteFileBytes(tree / "a" / "b" / "deep.txt", "data");
  test::WriteFileBytes(root() / "kept" / "beside.txt", "stays");

  EXPECT_FALSE(RemoveTree(tree));
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_EQ(Listing(root() / "kept"), std::vector<std::string>{"beside.txt"});
  EXPECT_FALSE(RemoveTree(tree)) << "nothing to remove is no failure";
  test::WriteFileBytes(root() / "single.txt", "data");
  EXPECT_FALSE(RemoveTree(root() / "single.txt"));
  EXPECT_FALSE(fs::exists(root() / "single.txt"));
}

TEST_F(FoldersTest, RemoveTreeTakesALinkInItsPlaceAsALink) {
  if (!test::CanCreateLinks()) GTEST_SKIP() << test::kNoLinks;
  const fs::path outside = root() / "outside";
  test::WriteFileBytes(outside / "precious.txt", "keep me");
  fs::create_directory_symlink(outside, root() / "incoming");

  EXPECT_FALSE(RemoveTree(root() / "incoming"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root() / "incoming")));
  EXPECT_EQ(test::ReadFileBytes(outside / "precious.txt"), "keep me");
}

// A link planted among the files as somebody would plant a junction: on Windows (and under Wine,
// which shows a Linux link as Windows shows a junction) the C++ library takes it for the folder
// it points to, and a removal that trusted it emptied that folder. Wine cannot take away a link to
// a folder that holds files without emptying the folder; there the removal fails and says so, the
// link stays, and the folder behind it keeps everything.
TEST_F(FoldersTest, APlantedFolderLinkNeverLeadsARemovalOutOfItsTree) {
  const fs::path outside = root() / "outside";
  test::WriteFileBytes(outside / "precious.txt", "keep me");
  test::WriteFileBytes(outside / "inner" / "nested.txt", "keep me too");
  const fs::path download = root() / "download";
  test::WriteFileBytes(download / "tool" / "setup.exe", "fetched");
  if (!test::MakeFolderLink(outside, download / "tool" / "planted")) {
    GTEST_SKIP() << test::kNoLinks;
  }

  const std::error_code emptied = DeleteFolderContents(download);
  const std::error_code removed = RemoveTree(download);
  ASSERT_TRUE(fs::is_directory(outside)) << "the folder behind the link is gone";
  std::vector<std::string> left = Listing(outside);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"inner", "inner/nested.txt", "precious.txt"}));
  EXPECT_EQ(test::ReadFileBytes(outside / "precious.txt"), "keep me");
  EXPECT_EQ(test::ReadFileBytes(outside / "inner" / "nested.txt"), "keep me too");
  const bool linkLeft = fs::exists(fs::symlink_status(download / "tool" / "planted"));
  EXPECT_EQ(static_cast<bool>(emptied), linkLeft);
  EXPECT_EQ(static_cast<bool>(removed), linkLeft);
  EXPECT_FALSE(fs::exists(download / "tool" / "setup.exe"));
}

}  // namespace
}  // namespace devbench
