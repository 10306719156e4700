#include "update/staged_copies.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "update/digest_match.h"
#include "util/md5.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;

// A step that fails part-way (here at a file that is not the verified one) places the files
// before it, makes the folders they need, and leaves no copy written ahead in the installation.
TEST(StagedCopiesTest, AStepThatStopsAtAFailureLeavesNoCopyWrittenAhead) {
  test::TempDir dir;
  constexpr int kFiles = 40;
  constexpr int kSwapped = 2;
  std::vector<FileEntry> entries(kFiles);
  for (int i = 0; i < kFiles; ++i) {
    FileEntry& entry = entries[i];
    const std::string name = "lib" + std::to_string(i % 4) + "/file" + std::to_string(i) + ".dll";
    const std::string bytes(1000 + i * 997, static_cast<char>('a' + i % 26));
    entry.tempPath = dir / "download" / name;
    entry.installPath = dir / "install" / name;
    entry.hash = Md5Hex(bytes);
    test::WriteFileBytes(entry.tempPath, i == kSwapped ? "planted" : bytes);
  }
  std::vector<StagedCopyJob> jobs;
  for (const FileEntry& entry : entries) jobs.push_back({&entry, false});
  {
    StagedCopies copies(std::move(jobs));
    EXPECT_FALSE(copies.Place(entries[0]));
    EXPECT_FALSE(copies.Place(entries[1]));
    EXPECT_EQ(copies.Place(entries[kSwapped]), DigestMismatch());
  }
  std::vector<std::string> installed;
  for (const fs::directory_entry& file : fs::recursive_directory_iterator(dir / "install")) {
    if (file.is_regular_file())
      installed.push_back(file.path().lexically_relative(dir / "install").generic_string());
  }
  std::sort(installed.begin(), installed.end());
  EXPECT_EQ(installed, (std::vector<std::string>{"lib0/file0.dll", "lib1/file1.dll"}));
  EXPECT_EQ(test::ReadFileBytes(entries[1].installPath), std::string(1997, 'b'));
}

}  // namespace
}  // namespace devbench
