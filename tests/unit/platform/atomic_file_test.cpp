#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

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

TEST_F(AtomicFileTest, ReplacesKeepingTheModeAndLeavesNoTemporaryFile) {
  WriteFileBytes(file_, "old content that is longer\n");
  ASSERT_EQ(chmod(file_.c_str(), 0640), 0);
  ASSERT_FALSE(WriteFileAtomically(file_, "new\n"));
  EXPECT_EQ(ReadFileBytes(file_), "new\n");
  struct stat info {};
  ASSERT_EQ(stat(file_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(Files(), std::vector<std::string>{"all_file_json.json"});
}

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

TEST_F(AtomicFileTest, TemporariesOfWritersThatNoLongerRunAreRemoved) {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::string dead = std::to_string(child);
  const std::string alive = std::to_string(getppid());
  const std::string self = std::to_string(getpid());
  for (const std::string& name :
       {".all_file_json.json." + dead + ".3.tmp", ".all_file_json.json." + alive + ".0.tmp",
        ".all_file_json.json." + self + ".99.tmp", ".config.ini." + dead + ".0.tmp",
        ".all_file_json.json." + dead + ".x.tmp", "all_file_json.json." + dead + ".1.tmp"}) {
    WriteFileBytes(dir_ / name, "left behind");
  }
  ASSERT_FALSE(WriteFileAtomically(file_, "{}\n"));
  std::vector<std::string> kept = {
      ".all_file_json.json." + alive + ".0.tmp", ".all_file_json.json." + self + ".99.tmp",
      ".config.ini." + dead + ".0.tmp",          ".all_file_json.json." + dead + ".x.tmp",
      "all_file_json.json." + dead + ".1.tmp",   "all_file_json.json",
  };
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
