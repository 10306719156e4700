/*
 * Builds zip packages from in-memory entries with the test builders, runs VerifyPackage on them
 * and collects each problem it reports through its callback. Every check also lists the temporary
 * folder before and after, outside the builder's work folder, to show that verification unpacks
 * nothing. Cases cover a good package, content that contradicts the manifest, hostile entry names
 * or links, and an archive whose bytes are damaged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/json_text.h"
#include "offline/verify_package.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/offline/hostile_archives.h"
#include "tests/unit/offline/package_builder.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;
using test::Producer;
using test::ZipEntry;

// Three files: one at the top level, one 70 KiB binary in a subfolder, and one in another
// subfolder with a non-ASCII name that holds a space.
std::vector<test::SdkFile> Files() {
  return {{"", "readme.txt", "Kavrin SDK\r\n"},
          {"lib", "kavrin_core.dll", std::string(70 * 1024, 'k')},
          {"docs", "说明 guide.txt", "用法\n"}};
}

class VerifyPackageTest : public ::testing::Test {
 protected:
  // The problems offline-verify finds in a package of `entries`; nothing may be unpacked.
  std::vector<std::string> Problems(Producer producer, const std::vector<ZipEntry>& entries) {
    // Listing skips the work folder handed to the builder, so only files appearing elsewhere count
    // as written.
    EXPECT_TRUE(test::BuildZip(producer, entries, package_, dir_ / "work"));
    const auto before = Listing();
    std::vector<std::string> problems;
    // The returned check is kept so tests can read filesChecked and sdkVersion afterwards.
    check_ = VerifyPackage(package_, [&](const std::string& text) { problems.push_back(text); });
    EXPECT_EQ(Listing(), before) << "nothing is written";
    return problems;
  }

  std::vector<ZipEntry> Package(std::vector<test::SdkFile> files,
                                const std::vector<test::SdkFile>& listed = Files()) const {
    // The manifest describes `listed`, not `files`, so a case can make the two disagree; it
    // defaults to the full file set.
    return test::PackageEntries(files, StyledJson(test::ManifestOf(listed, "AB", "2.0.0.1")));
  }

  std::vector<fs::path> Listing() const {
    std::vector<fs::path> paths;
    for (const auto& item : fs::recursive_directory_iterator(dir_.path())) {
      if (!item.path().string().starts_with((dir_ / "work").string())) {
        paths.push_back(item.path());
      }
    }
    return paths;
  }

  test::TempDir dir_;
  // Members initialize in declaration order, so this is formed from dir_ after the temporary
  // folder exists.
  const fs::path package_ = dir_ / "sdk.zip";
  PackageCheck check_;
};

TEST_F(VerifyPackageTest, AGoodPackagePasses) {
  EXPECT_TRUE(Problems(Producer::InfoZip, Package(Files())).empty());
  EXPECT_EQ(check_.filesChecked, 3u);
  EXPECT_EQ(check_.sdkVersion, "2.0.0.1");
}

TEST_F(VerifyPackageTest, EachKindOfBadPackageIsReported) {
  std::vector<test::SdkFile> edited = Files();
  // Changing one byte of the library keeps its size but changes its MD5.
  edited[1].bytes[100] = 'x';
  std::vector<test::SdkFile> escaping = Files();
  // With the file name appended, the manifest path becomes ../../readme.txt, which leaves the
  // package folder.
  escaping[0].path = "../..";
  const struct {
    const char* name;
    std::vector<ZipEntry> entries;
    const char* problem;
  } kCases[] = {
      {"a file that is not what the manifest says", Package(edited),
       "lib/kavrin_core.dll的MD5校验失败"},
      {"a file the manifest lists but the package lacks", Package({Files()[0], Files()[2]}),
       "文件lib/kavrin_core.dll丢失"},
      {"a manifest path that leaves the folder", Package(Files(), escaping),
       "文件描述中的路径../../readme.txt无效"},
      {"a manifest without files", Package(Files(), {}), "解析失败"},
      {"no manifest", {{"readme.txt", "x"}}, "all_file_json.json丢失"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> problems = Problems(Producer::Python, c.entries);
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems.front().find(c.problem), std::string::npos) << problems.front();
  }
}

// The names and links the import refuses make offline-verify fail as well, naming the entry.
TEST_F(VerifyPackageTest, HostileEntriesAreReported) {
  for (const test::HostileArchive& c : test::HostileArchives(dir_ / "root")) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> problems = Problems(c.producer, c.entries);
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems.front().find(c.refused), std::string::npos) << problems.front();
    // No file named evil.txt may appear under root after verification of any hostile archive.
    EXPECT_FALSE(fs::exists(dir_ / "root" / "evil.txt"));
  }
}

TEST_F(VerifyPackageTest, AnArchiveDamagedInsideFails) {
  ASSERT_TRUE(test::BuildZip(Producer::Python, Package(Files()), package_, dir_ / "work"));
  std::string bytes = test::ReadFileBytes(package_);
  const std::size_t at = bytes.find("Kavrin SDK\r\n");
  ASSERT_NE(at, std::string::npos);
  // The text is found as plain bytes, so the entry is stored uncompressed; flipping bit 0x20 turns
  // the leading letter's case.
  bytes[at] ^= 0x20;  // the stored CRC no longer matches
  test::WriteFileBytes(package_, bytes);
  std::vector<std::string> problems;
  VerifyPackage(package_, [&](const std::string& text) { problems.push_back(text); });
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("readme.txt"), std::string::npos) << problems[0];

  // Cutting the archive in half leaves it unreadable as a whole, which gives a single problem of
  // another kind than a bad entry.
  test::WriteFileBytes(package_, bytes.substr(0, bytes.size() / 2));
  problems.clear();
  VerifyPackage(package_, [&](const std::string& text) { problems.push_back(text); });
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("解压失败"), std::string::npos) << problems[0];
}

}  // namespace
}  // namespace devbench
