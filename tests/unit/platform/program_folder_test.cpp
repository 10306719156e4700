#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/path_text.h"
#include "platform/process.h"
#include "tests/support/recording_program.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/platform/scoped_env.h"

namespace devbench::platform {
namespace {

using test::ScopedEnv;

// Puts the working folder back when the test ends.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::filesystem::path& folder)
      : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~WorkingFolder() { std::filesystem::current_path(old_); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path old_;
};

// The recorder's lines: "tool/setup.exe <how> in <its working folder>".
std::vector<std::string> RecordedLines(const std::filesystem::path& calls) {
  std::vector<std::string> lines;
  std::ifstream in(calls);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A program inherits the folder its starter works in unless it is given one, and looks for its
// libraries there (Windows): whatever folder we work in (the root of drive C:, which any user may
// add folders to, or the terminal's), the programs we start work in their own.
TEST(ProgramFolderTest, EveryStartedProgramWorksInItsOwnFolder) {
  const test::TempDir dir;
  const std::filesystem::path program = dir / "sdk" / "tool" / "setup.exe";
  test::WriteFileBytes(program, test::RecordingProgramBytes("tool/setup.exe"));
  std::filesystem::create_directories(dir / "elsewhere");
  const std::filesystem::path calls = dir / "calls.log";
  const ScopedEnv record("DEVBENCH_RECORD_FILE", PathToUtf8(calls));
  const ScopedEnv folder("DEVBENCH_RECORD_WORKING_FOLDER", "1");
  const ScopedEnv path("PATH", test::PathWithWine());
  const WorkingFolder elsewhere(dir / "elsewhere");

  const struct {
    const char* how;
    std::function<bool(const std::filesystem::path&, const std::string&)> start;
  } cases[] = {
      {"waited", [](const auto& p, const auto& how) { return RunProgramAndWait(p, how) == 0; }},
      {"watched",
       [](const auto& p, const auto& how) {
         return RunProgramUnlessAbandoned(p, how, nullptr).end == ProgramWait::End::Exited;
       }},
      {"started", [](const auto& p, const auto& how) { return StartProgram(p, how); }},
      {"tool",
       [](const auto& p, const auto& how) { return StartTool(p, how) == ToolStart::kStarted; }},
  };
  std::size_t recorded = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    ASSERT_TRUE(c.start(program, c.how));
    // A program that is not waited for records itself a moment later.
    for (int i = 0; i < 1000 && RecordedLines(calls).size() == recorded; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::vector<std::string> lines = RecordedLines(calls);
    ASSERT_EQ(lines.size(), recorded + 1);
    const std::string prefix = std::string("tool/setup.exe ") + c.how + " in ";
    ASSERT_TRUE(lines.back().starts_with(prefix)) << lines.back();
    EXPECT_TRUE(std::filesystem::equivalent(PathFromUtf8(lines.back().substr(prefix.size())),
                                            program.parent_path()))
        << lines.back();
    ++recorded;
  }
}

}  // namespace
}  // namespace devbench::platform
