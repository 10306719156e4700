/*
 * Runs a helper program through posix_spawn in several crash scenarios and checks the report it
 * leaves in a temporary folder. There must be exactly one file, named by the local crash time and
 * holding the common sections and the scenario's markers, and the process must end by the expected
 * signal. The child runs with TZ set to a fixed odd offset, so the report name can be predicted
 * without a zone database. Two more tests check that restoring the handlers puts back the previous
 * ones, and that a missing report folder still lets the process die by its signal.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <ctime>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/unit/platform/case_name.h"
#include "tests/unit/platform/scoped_env.h"

// The child gets this environment, which includes the TZ that RunHelper has just set.
extern char** environ;

namespace devbench::platform {
namespace {

using test::ReadFileBytes;
using test::ScopedEnv;
using test::TempDir;

// A zone far from UTC with minutes in its offset, so a report named in UTC or with the wrong
// offset shows.
constexpr const char* kZone = "<+0545>-5:45";
// 5 h 45 min, or 20700 s.
constexpr std::time_t kZoneOffset = 5 * 3600 + 45 * 60;

std::string ReportNameAt(std::time_t utc) {
  // Shifting by the fixed offset and formatting with gmtime_r gives the local name without
  // depending on this process's zone; 0 gives 19700101054500.dmp.
  const std::time_t local = utc + kZoneOffset;
  std::tm parts{};
  gmtime_r(&local, &parts);
  char name[32];
  std::strftime(name, sizeof name, "%Y%m%d%H%M%S.dmp", &parts);
  return name;
}

// Runs the helper program in `scenario` with reports going to `folder`; the wait status.
int RunHelper(const std::filesystem::path& folder, const char* scenario) {
  ScopedEnv zone("TZ", kZone);
  const std::string folder_arg = folder.string();
  char* argv[] = {const_cast<char*>(DEVBENCH_TEST_HELPER), const_cast<char*>(folder_arg.c_str()),
                  const_cast<char*>(scenario), nullptr};
  pid_t pid = -1;
  // Returns -1 when the helper cannot be started.
  if (posix_spawn(&pid, DEVBENCH_TEST_HELPER, nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  // waitpid is retried until it succeeds, so an interrupted wait does not lose the status.
  while (waitpid(pid, &status, 0) < 0) {
  }
  return status;
}

std::vector<std::filesystem::path> Reports(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry);
  return files;
}

struct CrashCase {
  const char* name;
  const char* scenario;
  int signal;
  // Whether the crash happens on a thread other than the main one, checked against the report's
  // process and thread ids.
  bool on_worker;
  std::vector<std::string> markers;
  friend void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }
};

const CrashCase kCrashCases[] = {
    {"null write on a worker thread",
     "segv-worker",
     SIGSEGV,
     true,
     {"signal: 11 (SIGSEGV)", "fault address: 0x0000000000000000", "rip 0x", "WriteThroughNull"}},
    {"uncaught exception",
     "uncaught-exception",
     SIGABRT,
     true,
     {"reason: std::terminate", "exception type: St13runtime_error",
      "exception message: helper gave up", "ThrowOnWorkerThread"}},
    {"pure virtual call",
     "pure-virtual",
     SIGABRT,
     false,
     {"reason: std::terminate", "exception type: none", "__cxa_pure_virtual", "CallPureVirtual"}},
    {"abort", "abort", SIGABRT, false, {"signal: 6 (SIGABRT)", "abort"}},
    {"stack overflow on the main thread",
     "stack-overflow-main",
     SIGSEGV,
     false,
     {"signal: 11 (SIGSEGV)", "RecurseForever"}},
    {"stack overflow on a prepared worker thread",
     "stack-overflow-worker",
     SIGSEGV,
     true,
     {"signal: 11 (SIGSEGV)", "RecurseForever"}},
};

class CrashReportTest : public ::testing::TestWithParam<CrashCase> {
 protected:
  TempDir folder_;
};

TEST_P(CrashReportTest, WritesOneReportAndDiesByTheSignal) {
  const CrashCase& c = GetParam();
  // The precise clock the report is named by; time() may lag behind it by a tick.
  const std::time_t before = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  const int status = RunHelper(folder_.path(), c.scenario);
  const std::time_t after = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());

  ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
  EXPECT_EQ(WTERMSIG(status), c.signal);
  const auto reports = Reports(folder_.path());
  ASSERT_EQ(reports.size(), 1u);
  const std::string name = reports[0].filename().string();
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{14}\.dmp)"))) << name;
  // Fixed-width digit names compare as text in time order, so the name must lie between those of
  // the moments around the run.
  EXPECT_GE(name, ReportNameAt(before));
  EXPECT_LE(name, ReportNameAt(after));

  const std::string report = ReadFileBytes(reports[0]);
  for (const std::string& marker :
       {std::string("devbench crash report\n"), std::string("\nbacktrace:\n"),
        std::string("\nmaps:\n"), std::string(DEVBENCH_TEST_HELPER)}) {
    EXPECT_NE(report.find(marker), std::string::npos) << "no " << marker << " in\n" << report;
  }
  for (const std::string& marker : c.markers) {
    EXPECT_NE(report.find(marker), std::string::npos) << "no " << marker << " in\n" << report;
  }
  std::smatch ids;
  ASSERT_TRUE(std::regex_search(report, ids, std::regex(R"(process: (\d+)\nthread: (\d+)\n)")));
  // On Linux the main thread's id equals the process id, so the two differ exactly when the crash
  // was on a worker.
  EXPECT_EQ(ids[1] != ids[2], c.on_worker) << "process " << ids[1] << ", thread " << ids[2];
}

INSTANTIATE_TEST_SUITE_P(Scenarios, CrashReportTest, ::testing::ValuesIn(kCrashCases),
                         test::CaseName());

TEST(CrashHandlers, RestorePutsThePreviousHandlersBack) {
  TempDir folder;
  const int status = RunHelper(folder.path(), "restored");
  ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
  // Exit status 4 means the helper found its earlier handlers back; 3 would mean others were in
  // place.
  EXPECT_EQ(WEXITSTATUS(status), 4) << "3: other handlers than before";
  EXPECT_TRUE(Reports(folder.path()).empty());
}

TEST(CrashHandlers, MissingFolderStillEndsByTheSignal) {
  TempDir dir;
  // The report cannot be written into an absent folder, yet the process must still end by SIGSEGV
  // rather than exit.
  const int status = RunHelper(dir / "absent", "segv-worker");
  ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
}

}  // namespace
}  // namespace devbench::platform
