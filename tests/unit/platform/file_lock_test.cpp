/*
 * Tests FileLock in one process and across a fork. Inside one process, a second lock on a held
 * file reports Busy both when it asks once and when it waits 20 ms, and a lock whose folder does
 * not exist reports Unavailable. Across a fork, the parent waits up to a minute for a lock the
 * child holds and gets it once the child exits.
 */
#include "platform/file_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/temp_dir.h"

namespace devbench::platform {
namespace {

using namespace std::chrono_literals;
using State = FileLock::State;

class FileLockTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
  std::filesystem::path file_ = dir_ / "config.ini.lock";
};

TEST_F(FileLockTest, HeldLockIsRefusedAtOnceOrAfterThePatience) {
  const FileLock held(file_);
  ASSERT_EQ(held.state(), State::Acquired);
  EXPECT_EQ(FileLock(file_).state(), State::Busy);
  EXPECT_EQ(FileLock(file_, 20ms).state(), State::Busy);
  EXPECT_EQ(FileLock(dir_ / "missing" / "x.lock", 20ms).state(), State::Unavailable);
}

TEST_F(FileLockTest, WaitingLockGetsItWhenTheOtherProcessLetsGo) {
  int locked[2];
  ASSERT_EQ(pipe(locked), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const FileLock lock(file_);
    // The byte goes into the pipe only after the child has taken the lock, so the parent's long
    // wait below starts while the lock is really held.
    static_cast<void>(write(locked[1], "1", 1));
    std::this_thread::sleep_for(100ms);
    // The child exits 0 only if it held the lock, so the parent's status check also shows that the
    // child got there first.
    _exit(lock.state() == State::Acquired ? 0 : 1);
  }
  char held;
  ASSERT_EQ(read(locked[0], &held, 1), 1);
  EXPECT_EQ(FileLock(file_, 60s).state(), State::Acquired);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(locked[0]);
  close(locked[1]);
}

}  // namespace
}  // namespace devbench::platform
