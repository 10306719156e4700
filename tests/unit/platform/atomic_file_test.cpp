#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <string>
#include <vector>

#include "platform/common/process_id.h"
#include "tests/support/temp_dir.h"

namespace devbench::platform {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

class AtomicFileTest : public ::testing::Test {
 protected:
  // Every file in the folder, to see that no temporary file stays behind.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  TempDir dir_;
  std::filesystem::path file_ = dir_ / "all_file_json.json";
};

TEST_F(AtomicFileTest, CreatesANewFile) {
  ASSERT_FALSE(WriteFileAtomically(file_, "{}\n"));
  EXPECT_EQ(ReadFileBytes(file_), "{}\n");
  EXPECT_EQ(Files(), std::vector<std::string>{"all_file_json.json"});
}

// The old file's mode stays on Linux; on Windows its access list goes over to the new one.
TEST_F(AtomicFileTest, ReplacesKeepingThePermissionsAndLeavesNoTemporaryFile) {
  WriteFileBytes(file_, "old content that is longer\n");
#ifndef _WIN32
  ASSERT_EQ(chmod(file_.c_str(), 0640), 0);
#endif
  ASSERT_FALSE(WriteFileAtomically(file_, "new\n"));
  EXPECT_EQ(ReadFileBytes(file_), "new\n");
#ifndef _WIN32
  struct stat info {};
  ASSERT_EQ(stat(file_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
#endif
  EXPECT_EQ(Files(), std::vector<std::string>{"all_file_json.json"});
}

#ifndef _WIN32

// A file that may hold secrets is the owner's alone: new ones whatever the umask, and an old one
// that others could read is tightened.
TEST_F(AtomicFileTest, PrivateFilesGetMode0600) {
  const mode_t oldMask = umask(0);
  for (const bool existed : {false, true}) {
    std::filesystem::remove(file_);
    if (existed) {
      WriteFileBytes(file_, "token=old\n");
      ASSERT_EQ(chmod(file_.c_str(), 0666), 0);
    }
    ASSERT_FALSE(WriteFileAtomically(file_, "token=new\n", FileAccess::kPrivate));
    struct stat info {};
    ASSERT_EQ(stat(file_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u) << existed;
  }
  umask(oldMask);
}

TEST_F(AtomicFileTest, FailedWriteLeavesTheOldFileUntouched) {
  const std::string old(4096, 'o');
  WriteFileBytes(file_, old);

  // A file-size limit makes the write fail part way, as a full disk would.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  small.rlim_cur = 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  const std::error_code error = WriteFileAtomically(file_, std::string(8192, 'n'));
  setrlimit(RLIMIT_FSIZE, &old_limit);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_EQ(error, std::errc::file_too_large) << "the system's reason comes back";
  EXPECT_EQ(ReadFileBytes(file_), old);
  EXPECT_EQ(Files(), std::vector<std::string>{"all_file_json.json"});
}

#endif

TEST_F(AtomicFileTest, TemporariesOfWritersThatNoLongerRunAreRemoved) {
  // Above Linux's highest possible process id, and not a multiple of 4 as every Windows one is:
  // no process has it.
  const std::string dead = "4194305";
  const std::string self = std::to_string(OwnProcessId());
  std::vector<std::string> kept = {
      ".all_file_json.json." + self + ".99.tmp", ".config.ini." + dead + ".0.tmp",
      ".all_file_json.json." + dead + ".x.tmp", "all_file_json.json." + dead + ".1.tmp"};
#ifndef _WIN32
  // Process 1 always runs. (Windows has no process that is sure to run, under Wine at least.)
  kept.push_back(".all_file_json.json.1.0.tmp");
#endif
  for (const std::string& name : kept) WriteFileBytes(dir_ / name, "left behind");
  WriteFileBytes(dir_ / (".all_file_json.json." + dead + ".3.tmp"), "left behind");
  ASSERT_FALSE(WriteFileAtomically(file_, "{}\n"));
  kept.push_back("all_file_json.json");
  std::vector<std::string> files = Files();
  std::sort(kept.begin(), kept.end());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, kept);
}

TEST_F(AtomicFileTest, MissingFolderFails) {
  EXPECT_EQ(WriteFileAtomically(dir_ / "absent" / "file", "x"),
            std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace devbench::platform
