/*
 * Tests that unpacking a package archive writes exactly the entries it holds and refuses or skips
 * what it must. A fixture builds each archive with an external producer and unpacks it into
 * root/temp/tarnvale. It then compares MD5 digests of the unpacked files with digests of the
 * expected content. Logging goes to a folder that the tests read back to find messages about
 * single entries. The cases cover archives from every producer, names that leave or stay inside
 * the folder, entries that cannot be written, damaged or oversized entries, unreadable archives,
 * and clearing a folder that holds links.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "core/log.h"
#include "offline/package_archive.h"
#include "tests/support/links.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/offline/hostile_archives.h"
#include "tests/unit/offline/package_builder.h"
#include "util/md5.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;
using test::Producer;
using test::ZipEntry;
using Kind = ZipEntry::Kind;

// Bytes that differ from block to block, so a misplaced block shows.
std::string Pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  // With seed 7, byte 0 is 7>>3 = 0 and byte 1 is 138>>3 = 17, and the values keep shifting along
  // the buffer.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed) >> 3);
  return bytes;
}

// The digest of every regular file below `root`, by its path relative to it in UTF-8 with "/"
// separators on both systems (digests keep a failure's message short).
std::map<std::string, std::string> FilesBelow(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (item.is_regular_file()) {
      // The u8string's char8_t bytes are copied into a plain string so the keys match the UTF-8
      // entry names in the test tables.
      const std::u8string name = item.path().lexically_relative(root).generic_u8string();
      files[std::string(name.begin(), name.end())] = FileMd5Hex(item.path());
    }
  }
  return files;
}

std::map<std::string, std::string> Digests(const std::map<std::string, std::string>& files) {
  std::map<std::string, std::string> digests;
  // Hashing the expected bytes gives a map of the same shape as FilesBelow's, so the two compare
  // directly.
  for (const auto& [name, bytes] : files) digests[name] = Md5Hex(bytes);
  return digests;
}

class PackageArchiveTest : public ::testing::Test {
 protected:
  PackageArchiveTest() {
    // The unpack folder exists before each test, so the refused-archive checks can expect it to be
    // empty rather than missing.
    fs::create_directories(unpack_);
    InitLog(dir_ / "log", "offline");
  }
  ~PackageArchiveTest() override { InitLog({}, {}); }

  UnpackOutcome Unpack(Producer producer, const std::vector<ZipEntry>& entries) {
    // A failed build is reported with the producer's own output, and the unpack still runs.
    EXPECT_TRUE(test::BuildZip(producer, entries, archive_, dir_ / "work"))
        << test::ReadFileBytes(dir_ / "work" / "producer-output.txt");
    return UnpackPackage(archive_, unpack_);
  }

  std::string Log() const {
    std::string text;
    // All log files are joined, so a message is found whichever file holds it.
    for (const auto& file : fs::directory_iterator(dir_ / "log")) {
      text += test::ReadFileBytes(file.path());
    }
    return text;
  }

  test::TempDir dir_;
  const fs::path root_ = dir_ / "root";
  const fs::path unpack_ = root_ / "temp" / "tarnvale";
  const fs::path archive_ = dir_ / "package.zip";
};

class ProducedArchiveTest : public PackageArchiveTest,
                            public ::testing::WithParamInterface<Producer> {};

TEST_P(ProducedArchiveTest, UnpacksEveryEntryByteForByte) {
  const std::vector<ZipEntry> files = {
      {"readme.txt", "Kavrin SDK\r\n"},
      {"docs/说明 guide.txt", "用法\n"},
      {"bin/tool.exe", std::string("MZ\0\x01\xff", 5)},
      {"lib/deep/core.dll", Pattern(700 * 1024, 7)},
      {"zero.bin", ""},
  };
  std::vector<ZipEntry> entries = files;
  // The empty folder has no regular file, so it is checked on its own below rather than through
  // the digest map.
  entries.push_back({"empty/", "", Kind::Folder});
  // A 5 GiB gap (5ull << 30 = 5,368,709,120 bytes) goes after readme.txt. Only PythonOver4GiB
  // keeps it, so there every later entry starts past 4 GiB.
  entries.insert(entries.begin() + 1, {"", "", Kind::Gap, 5ull << 30});

  ASSERT_EQ(Unpack(GetParam(), entries).result, ResultOk);
  std::map<std::string, std::string> expected;
  for (const ZipEntry& file : files) expected[file.name] = file.bytes;
  // zero.bin is expected as a regular file with the digest of no bytes.
  EXPECT_EQ(FilesBelow(unpack_), Digests(expected));
  EXPECT_TRUE(fs::is_directory(unpack_ / "empty"));
  if (GetParam() == Producer::PythonOver4GiB) {
    EXPECT_GT(fs::file_size(archive_), 5ull << 30) << "the later entries lie past 4 GiB";
  }
}

// Each producer runs as its own test, named by ProducerName.
INSTANTIATE_TEST_SUITE_P(Producers, ProducedArchiveTest,
                         ::testing::Values(Producer::InfoZip, Producer::Python,
                                           Producer::PythonZip64, Producer::PythonOver4GiB),
                         [](const auto& info) { return test::ProducerName(info.param); });

TEST_F(PackageArchiveTest, NamesLeavingTheFolderRefuseTheWholeArchive) {
  // Every case reuses the same unpack folder, so each must leave it empty for the next.
  for (const test::HostileArchive& c : test::HostileArchives(root_)) {
    SCOPED_TRACE(c.name);
    const UnpackOutcome outcome = Unpack(c.producer, c.entries);
    EXPECT_EQ(outcome.result, ResultUnzipFailed);
    EXPECT_EQ(outcome.refusedEntry, c.refused);
    EXPECT_TRUE(fs::is_empty(unpack_)) << "nothing is written from a refused archive";
    EXPECT_FALSE(fs::exists(root_ / "evil.txt"));
    // root_ contains the unpack folder, so no file anywhere below it means nothing landed beside
    // it either.
    EXPECT_EQ(FilesBelow(root_).size(), 0u);
  }
}

TEST_F(PackageArchiveTest, NamesThatStayInsideAreResolved) {
  // "a/./b/../c.txt" resolves to a/c.txt, and the backslash in "win\\style.txt" acts as a
  // separator.
  ASSERT_EQ(Unpack(Producer::Python, {{"a/./b/../c.txt", "c"}, {"win\\style.txt", "w"}}).result,
            ResultOk);
  EXPECT_EQ(FilesBelow(unpack_), Digests({{"a/c.txt", "c"}, {"win/style.txt", "w"}}));
}

TEST_F(PackageArchiveTest, EntryThatCannotBeWrittenIsLoggedAndSkipped) {
  // "block" is a file, so nothing can be created below it.
  const UnpackOutcome outcome =
      Unpack(Producer::Python, {{"block", "a file"}, {"block/inner.txt", "x"}, {"after.txt", "y"}});
  EXPECT_EQ(outcome.result, ResultOk);
  EXPECT_EQ(FilesBelow(unpack_), Digests({{"block", "a file"}, {"after.txt", "y"}}));
  // The failure is logged under the full target path followed by a fixed suffix, and the archive
  // still counts as unpacked.
  EXPECT_NE(Log().find((unpack_ / "block" / "inner.txt").string() + "解压失败!"), std::string::npos)
      << Log();
}

TEST_F(PackageArchiveTest, DamagedEntryLeavesNoHalfFile) {
  const std::string content = "this content is damaged inside the archive";
  ASSERT_TRUE(test::BuildZip(Producer::Python, {{"damaged.txt", content}, {"fine.txt", "fine"}},
                             archive_, dir_ / "work"));
  std::string bytes = test::ReadFileBytes(archive_);
  const std::size_t at = bytes.find(content);
  ASSERT_NE(at, std::string::npos);
  // Python stores this entry uncompressed, so its text lies in the archive as written. Flipping
  // bit 0x20 at offset 5 turns the "c" of "content" into "C", so the data no longer matches what
  // the archive recorded for it.
  bytes[at + 5] ^= 0x20;
  test::WriteFileBytes(archive_, bytes);

  EXPECT_EQ(UnpackPackage(archive_, unpack_).result, ResultOk);
  // One damaged entry still leaves the result Ok; only fine.txt is kept, with no partial
  // damaged.txt.
  EXPECT_EQ(FilesBelow(unpack_), Digests({{"fine.txt", "fine"}}));
  EXPECT_NE(Log().find("damaged.txt解压失败!"), std::string::npos);
}

TEST_F(PackageArchiveTest, EntryHoldingMoreThanItDeclaresIsNotUnpacked) {
  const std::string zeros(1 << 20, '\0');
  ASSERT_TRUE(test::BuildZip(Producer::InfoZip, {{"zeros.bin", zeros}}, archive_, dir_ / "work"));
  // The local header and the central directory both claim 1000 bytes; the data holds a MiB.
  std::string bytes = test::ReadFileBytes(archive_);
  // Offset 22 of the local header and offset 24 of the central directory record are the
  // uncompressed-size fields of the zip format. Each is overwritten with 1000 in little-endian
  // order.
  for (const auto& [signature, offset] : {std::pair{"PK\3\4", 22}, {"PK\1\2", 24}}) {
    const std::size_t at = bytes.find(signature) + static_cast<std::size_t>(offset);
    bytes.replace(at, 4, std::string("\xE8\x03\0\0", 4));
  }
  test::WriteFileBytes(archive_, bytes);

  EXPECT_EQ(UnpackPackage(archive_, unpack_).result, ResultOk);
  // The result is Ok, yet the entry whose data exceeds its declared size leaves no file, not even
  // its first 1000 bytes.
  EXPECT_TRUE(FilesBelow(unpack_).empty());
  EXPECT_NE(Log().find("zeros.bin解压失败!"), std::string::npos) << Log();
}

TEST_F(PackageArchiveTest, UnreadableArchivesFail) {
  ASSERT_TRUE(test::BuildZip(Producer::Python, {{"a.txt", "a"}}, archive_, dir_ / "work"));
  const std::string whole = test::ReadFileBytes(archive_);
  const struct {
    const char* name;
    std::optional<std::string> bytes;  // nullopt: no file at all
  } kCases[] = {
      {"Missing", std::nullopt},
      {"NotAZip", "PK but not really"},
      {"Empty", ""},
      {"Truncated", whole.substr(0, whole.size() / 2)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Removing the archive first leaves the Missing case with no file at all; the other cases
    // write their bytes afresh.
    fs::remove(archive_);
    if (c.bytes) test::WriteFileBytes(archive_, *c.bytes);
    const UnpackOutcome outcome = UnpackPackage(archive_, unpack_);
    EXPECT_EQ(outcome.result, ResultUnzipFailed);
    // These failures concern the whole archive, so no entry is named.
    EXPECT_EQ(outcome.refusedEntry, "");
  }
}

TEST_F(PackageArchiveTest, PreparingTheFolderNeverReachesOutside) {
  if (!test::CanCreateLinks()) GTEST_SKIP() << test::kNoLinks;
  const fs::path outside = dir_ / "outside";
  test::WriteFileBytes(outside / "keep.txt", "keep");
  test::WriteFileBytes(unpack_ / "old" / "file.bin", "old");
  test::WriteFileBytes(unpack_ / "stale.txt", "stale");
  // One link inside a subfolder points to a folder outside, and one link at the top points to an
  // outside file, so clearing must remove links without following them.
  fs::create_directory_symlink(outside, unpack_ / "old" / "link");
  fs::create_symlink(outside / "keep.txt", unpack_ / "file-link");

  // All three calls in this test return false.
  EXPECT_FALSE(PrepareUnpackFolder(unpack_));
  EXPECT_TRUE(fs::is_directory(unpack_));
  EXPECT_TRUE(fs::is_empty(unpack_));
  EXPECT_EQ(test::ReadFileBytes(outside / "keep.txt"), "keep");

  // The folder itself replaced by a link: the link goes, a real folder takes its place.
  fs::remove(unpack_);
  fs::create_directory_symlink(outside, unpack_);
  EXPECT_FALSE(PrepareUnpackFolder(unpack_));
  EXPECT_FALSE(fs::is_symlink(unpack_));
  EXPECT_TRUE(fs::is_directory(unpack_));
  EXPECT_EQ(test::ReadFileBytes(outside / "keep.txt"), "keep");

  const fs::path missing = dir_ / "new" / "temp" / "tarnvale";
  // A folder whose parents are missing is created along with them.
  EXPECT_FALSE(PrepareUnpackFolder(missing));
  EXPECT_TRUE(fs::is_directory(missing));
}

}  // namespace
}  // namespace devbench
