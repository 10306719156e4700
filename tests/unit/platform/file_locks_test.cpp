#include <gtest/gtest.h>

#include <string>

#include "platform/file_lock.h"
#include "platform/locked_file.h"
#include "tests/support/access_rights.h"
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

// LockFileEx needs nothing but a handle that may read: a lock file every user can read is one
// every user can hold, and with it stop every update and every save of config.ini. Windows makes
// it private. (A lock file found is made private too, which Wine, keeping rights as mode bits,
// cannot show. On Linux root's lock files stay readable: a user's devbench shares them with an
// elevated one through a read-only descriptor, and only root may write its folder.)
TEST(UpdateLockTest, OnWindowsNobodyElseMayOpenTheLockFile) {
#ifndef _WIN32
  GTEST_SKIP() << "Linux shares root's lock files with users on purpose";
#else
  TempDir dir;
  for (const std::filesystem::path& file :
       {dir / "temp" / "tarnvale.lock", dir / "config.ini.lock"}) {
    std::filesystem::create_directories(file.parent_path());
    const FileLock lock(file);
    ASSERT_EQ(lock.state(), FileLock::State::Acquired) << file;
    EXPECT_FALSE(test::OthersHaveAccess(file)) << file;
  }
#endif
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
