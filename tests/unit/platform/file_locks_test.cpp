#include <gtest/gtest.h>

#include <string>

#include "platform/file_lock.h"
#include "platform/locked_file.h"
#include "tests/support/temp_dir.h"

namespace devbench::platform {
namespace {

using test::ReadFileBytes;
using test::TempDir;

// flock on Linux and LockFileEx on Windows both belong to the open file, so a second lock is
// refused in the very process that holds the first.
TEST(UpdateLockTest, ASecondLockIsRefusedUntilTheFirstGoes) {
  TempDir dir;
  const std::filesystem::path file = dir / "update.lock";
  {
    const FileLock first(file);
    ASSERT_EQ(first.state(), FileLock::State::Acquired);
    const FileLock second(file);
    EXPECT_EQ(second.state(), FileLock::State::Busy);
  }
  const FileLock again(file);
  EXPECT_EQ(again.state(), FileLock::State::Acquired);
  const FileLock nowhere(dir / "absent" / "update.lock");
  EXPECT_EQ(nowhere.state(), FileLock::State::Unavailable);
}

// The log is held by one writer (an advisory lock on Linux, a read-only share mode on Windows),
// but support reads it while the program runs.
TEST(HeldLogTest, OthersReadWhatTheWriterAppends) {
  TempDir dir;
  const std::filesystem::path file = dir / "devbench_2026_12_13.txt";
  LockedFile log;
  ASSERT_TRUE(log.Open(file));
  ASSERT_TRUE(log.Append("[2026/12/13 09:05:03] first\r\n"));
  ASSERT_TRUE(log.Append("[2026/12/13 09:05:04] second\r\n"));
  EXPECT_EQ(ReadFileBytes(file), "[2026/12/13 09:05:03] first\r\n[2026/12/13 09:05:04] second\r\n");
  LockedFile other;
  EXPECT_FALSE(other.Open(file));
}

}  // namespace
}  // namespace devbench::platform
