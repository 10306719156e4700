#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <dbghelp.h>
#endif

#include <chrono>
#include <ctime>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "platform/path_text.h"
#include "platform/process.h"
#include "tests/support/access_rights.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/platform/case_name.h"

namespace devbench::platform {
namespace {

using test::ReadFileBytes;
using test::TempDir;

// The report's name by the local clock, as the handler forms it.
std::string LocalReportName(std::chrono::system_clock::time_point when) {
  const std::time_t moment = std::chrono::system_clock::to_time_t(when);
  std::tm parts{};
#ifdef _WIN32
  localtime_s(&parts, &moment);
#else
  localtime_r(&moment, &parts);
#endif
  char name[32];
  std::strftime(name, sizeof name, "%Y%m%d%H%M%S.dmp", &parts);
  return name;
}

#ifdef _WIN32
// The exception a minidump records, or nothing when it has no exception stream.
std::optional<DWORD> DumpedException(const std::string& dump) {
  void* base = const_cast<char*>(dump.data());
  MINIDUMP_DIRECTORY* directory = nullptr;
  void* stream = nullptr;
  ULONG size = 0;
  if (!MiniDumpReadDumpStream(base, ExceptionStream, &directory, &stream, &size) ||
      size < sizeof(MINIDUMP_EXCEPTION_STREAM)) {
    return std::nullopt;
  }
  return static_cast<MINIDUMP_EXCEPTION_STREAM*>(stream)->ExceptionRecord.ExceptionCode;
}

// Whether a minidump holds `stream`.
bool DumpHolds(const std::string& dump, MINIDUMP_STREAM_TYPE stream) {
  MINIDUMP_DIRECTORY* directory = nullptr;
  void* data = nullptr;
  ULONG size = 0;
  return MiniDumpReadDumpStream(const_cast<char*>(dump.data()), stream, &directory, &data, &size);
}
#endif

// Both systems write one report named by the local crash time into the folder and the process
// does not end normally. Linux writes a text report and dies by the signal (what it holds is
// checked in crash_handler_test); Windows writes a minidump, which records the exception, the
// threads with their stacks and the modules, but not the whole memory (which holds the tokens and
// any password typed), and ends with the exception's code. Nobody but its owner, SYSTEM and the
// administrators may read the report: the folder it lies in is shared by every user.
struct CrashCase {
  std::string name;
  const char* scenario;
  unsigned long windows_code;
};

std::ostream& operator<<(std::ostream& out, const CrashCase& c) { return out << c.name; }

const CrashCase kCases[] = {
    {"null write on a worker thread", "segv-worker", 0xC0000005},  // access violation
    {"uncaught exception", "uncaught-exception", 0xE0DB0002},      // through std::terminate
};

class CrashReportFileTest : public ::testing::TestWithParam<CrashCase> {
 protected:
  TempDir folder_;
};

TEST_P(CrashReportFileTest, OneReportNamedByTheLocalCrashTime) {
  const CrashCase& c = GetParam();
  const auto before = std::chrono::system_clock::now();
#ifdef _WIN32
  // A Windows program splits its command line itself, honouring quotes.
  const std::string folder = "\"" + PathToUtf8(folder_.path()) + "\"";
#else
  const std::string folder = PathToUtf8(folder_.path());
#endif
  const std::optional<int> exit_code =
      RunProgramAndWait(DEVBENCH_TEST_HELPER, folder + " " + c.scenario);
  const auto after = std::chrono::system_clock::now();

  std::vector<std::filesystem::path> reports;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
    reports.push_back(entry.path());
  }
  ASSERT_EQ(reports.size(), 1u);
  const std::string name = PathToUtf8(reports[0].filename());
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{14}\.dmp)"))) << name;
  EXPECT_GE(name, LocalReportName(before));
  EXPECT_LE(name, LocalReportName(after));
  EXPECT_FALSE(test::OthersHaveAccess(reports[0]));
#ifdef _WIN32
  ASSERT_TRUE(exit_code.has_value());
  EXPECT_EQ(static_cast<unsigned long>(*exit_code), c.windows_code);
  const std::string dump = ReadFileBytes(reports[0]);
  ASSERT_TRUE(dump.starts_with("MDMP"));
  EXPECT_EQ(DumpedException(dump), c.windows_code);
  EXPECT_TRUE(DumpHolds(dump, ThreadListStream));
  EXPECT_TRUE(DumpHolds(dump, ModuleListStream));
  EXPECT_FALSE(DumpHolds(dump, Memory64ListStream)) << "the whole memory";
#else
  EXPECT_EQ(exit_code, std::nullopt);  // killed by the signal, not ended
#endif
}

INSTANTIATE_TEST_SUITE_P(Scenarios, CrashReportFileTest, ::testing::ValuesIn(kCases),
                         test::CaseName());

}  // namespace
}  // namespace devbench::platform
