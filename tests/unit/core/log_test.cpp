/*
 * Tests the process-wide log by writing lines through WriteLog and reading back today's file byte
 * for byte. SetUp points the log at a fresh temporary folder under the name "tool", and TearDown
 * closes it, so each test starts with no file. Messages checks every line's time prefix and CR LF
 * ending, then strips them. The cases cover long and UTF-8 text, four threads writing at once, a
 * deleted folder (with behaviour that differs on Windows) and a file another writer has locked.
 */
#include "core/log.h"

#include <gtest/gtest.h>

#include <regex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/locked_file.h"
#include "tests/support/temp_dir.h"
#include "util/local_time.h"

namespace devbench {
namespace {

using test::ReadFileBytes;
using test::TempDir;

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { InitLog(dir_.path(), "tool"); }
  void TearDown() override { CloseLog(); }

  // Builds the expected file name tool_YYYY_MM_DD.txt from the local date at the moment of the
  // call, not the moment of the write.
  std::filesystem::path TodayFile() const {
    const LocalTime now = CurrentLocalTime();
    char name[64];
    std::snprintf(name, sizeof name, "tool_%04d_%02d_%02d.txt", now.year, now.month, now.day);
    return dir_ / name;
  }

  // The messages of every line, after checking that each line has the time prefix and CR LF.
  std::vector<std::string> Messages() const {
    static const std::regex prefix(R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\] )");
    const std::string text = ReadFileBytes(TodayFile());
    std::vector<std::string> messages;
    std::size_t pos = 0;
    while (pos < text.size()) {
      const std::size_t end = text.find("\r\n", pos);
      if (end == std::string::npos) {
        ADD_FAILURE() << "line without CR LF at byte " << pos;
        break;
      }
      const std::string line = text.substr(pos, end - pos);
      // The prefix "[YYYY/MM/DD hh:mm:ss] " is exactly 22 bytes: a bracket, 10 for the date, a
      // space, 8 for the time, a bracket and a space.
      EXPECT_TRUE(line.size() >= 22 && std::regex_match(line.substr(0, 22), prefix)) << line;
      // std::substr throws for a start past the end, so std::min makes a line shorter than 22
      // bytes yield an empty message; the EXPECT above has already failed for it.
      messages.push_back(line.substr(std::min<std::size_t>(22, line.size())));
      pos = end + 2;
    }
    return messages;
  }

  TempDir dir_;
};

TEST_F(LogTest, LinesCarryThePrefixAndKeepUtf8Text) {
  // A run of 96 '*' and a line of multibyte UTF-8 must both come back exactly as given.
  WriteLog(std::string(96, '*'));
  WriteLog("/opt/工具/devbench.exe的MD5校验失败失败!");
  EXPECT_EQ(Messages(), (std::vector<std::string>{std::string(96, '*'),
                                                  "/opt/工具/devbench.exe的MD5校验失败失败!"}));
}

TEST_F(LogTest, LongMessageIsWrittenWhole) {
  // A single 20000-byte message must come back as one line, neither cut nor split.
  const std::string message(20000, 'x');
  WriteLog(message);
  EXPECT_EQ(Messages(), std::vector<std::string>{message});
}

TEST_F(LogTest, ConcurrentWritersNeverInterleave) {
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < 200; ++i) WriteLog("thread " + std::to_string(t) + std::string(500, 'y'));
    });
  }
  for (auto& w : writers) w.join();
  // 4 threads × 200 lines = 800. Interleaved writes would break a prefix or a CR LF inside
  // Messages, and a lost line would change the count.
  EXPECT_EQ(Messages().size(), 800u);
}

#ifdef _WIN32
// The log keeps today's file open between lines, and Windows deletes no file that is open: the
// folder stays, and so do the lines.
TEST_F(LogTest, FolderCannotBeDeletedUnderTheLog) {
  WriteLog("before");
  std::error_code refused;
  // The error_code overload reports the refusal instead of throwing.
  std::filesystem::remove_all(dir_.path(), refused);
  EXPECT_TRUE(refused);
  WriteLog("after");
  EXPECT_EQ(Messages(), (std::vector<std::string>{"before", "after"}));
}
#else
TEST_F(LogTest, DeletedFolderLosesTheLineAndNothingElse) {
  WriteLog("before");
  std::filesystem::remove_all(dir_.path());
  WriteLog("lost");
  // "before" went with the deleted file, and "lost" found no folder, so no file was made for it.
  EXPECT_FALSE(std::filesystem::exists(TodayFile()));
  std::filesystem::create_directories(dir_.path());
  WriteLog("after");
  // Once the folder exists again, the log makes a new file, and only "after" is in it.
  EXPECT_EQ(Messages(), std::vector<std::string>{"after"});
}
#endif

TEST_F(LogTest, FileHeldByAnotherWriterLosesOurLine) {
  platform::LockedFile other;
  // While another LockedFile holds today's file, WriteLog drops its line without blocking this
  // thread; after Close the next line goes through.
  ASSERT_TRUE(other.Open(TodayFile()));
  WriteLog("lost");
  other.Close();
  WriteLog("kept");
  EXPECT_EQ(Messages(), std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace devbench
