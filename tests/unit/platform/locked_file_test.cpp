/*
 * Checks that LockedFile holds its file exclusively. While the first open lasts, a second open
 * fails both in this process and in a forked child. Close or the destructor lets others open the
 * file again, and Append adds after the bytes already there. Folders and paths under a missing
 * folder are refused.
 */
#include "platform/locked_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace devbench::platform {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

class LockedFileTest : public ::testing::Test {
 protected:
  // Whether another process can open the file while we hold it.
  bool ChildCanOpen() const {
    // The child reports only through its exit code. _exit skips the exit handlers and buffer
    // flushing it copied from the parent, and a child that does not exit normally counts as a
    // failure.
    const pid_t child = fork();
    if (child == 0) {
      LockedFile other;
      _exit(other.Open(file_) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  TempDir dir_;
  std::filesystem::path file_ = dir_ / "devbench.log";
};

TEST_F(LockedFileTest, SecondOpenFailsWhileHeld) {
  LockedFile first;
  ASSERT_TRUE(first.Open(file_));
  LockedFile second;
  EXPECT_FALSE(second.Open(file_));
  EXPECT_FALSE(second.IsOpen());
  EXPECT_FALSE(ChildCanOpen());
}

TEST_F(LockedFileTest, ClosingReleasesTheLock) {
  {
    LockedFile first;
    ASSERT_TRUE(first.Open(file_));
    first.Close();
    EXPECT_TRUE(ChildCanOpen());
    ASSERT_TRUE(first.Open(file_));
  }
  LockedFile second;  // the destructor closed the first
  EXPECT_TRUE(second.Open(file_));
}

TEST_F(LockedFileTest, AppendsAfterWhatIsThere) {
  WriteFileBytes(file_, "old\n");
  LockedFile file;
  ASSERT_TRUE(file.Open(file_));
  EXPECT_TRUE(file.Append("new\n"));
  EXPECT_TRUE(file.Append(""));
  file.Close();
  EXPECT_EQ(ReadFileBytes(file_), "old\nnew\n");
  // Once closed, the object takes no more appends until it is opened again.
  EXPECT_FALSE(file.Append("closed"));
}

TEST_F(LockedFileTest, FolderCannotBeOpened) {
  LockedFile file;
  EXPECT_FALSE(file.Open(dir_.path()));
  EXPECT_FALSE(file.Open(dir_ / "absent" / "x.log"));
}

}  // namespace
}  // namespace devbench::platform
