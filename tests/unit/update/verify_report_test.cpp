// What a verification tells the user: its progress line and one line per finding.
#include <gtest/gtest.h>

#include "core/translator.h"
#include "tests/support/temp_dir.h"
#include "update/verify_installation.h"
#include "update/verify_report.h"
#include "util/md5.h"

namespace devbench {
namespace {

constexpr int kEnglish = 1;
constexpr int kTraditional = 2;

// A total of 999,999 bytes still reads in KB, as 1000 KB, while a total of 5,000,000 moves both
// numbers to MB. Any bytes done count as at least one unit: 300 of 300 reads 1/1 KB, and only zero
// bytes reads 0.
TEST(VerifyReport, ProgressReadsInTheUnitOfItsTotal) {
  struct Case {
    // Filled in the order files done, files total, bytes done, bytes total.
    ProgressCount progress;
    const char* expected;
  } cases[] = {
      {{0, 3, 0, 300}, "正在校验安装：0/3个文件，0/1 KB"},
      {{3, 3, 300, 300}, "正在校验安装：3/3个文件，1/1 KB"},
      {{1, 2, 400'000, 999'999}, "正在校验安装：1/2个文件，400/1000 KB"},
      {{1, 2, 1'000'000, 5'000'000}, "正在校验安装：1/2个文件，1/5 MB"},
      {{0, 0, 0, 0}, "正在校验安装：0/0个文件，0/0 KB"},
  };
  for (const Case& c : cases) EXPECT_EQ(VerifyProgressText(c.progress), c.expected);
}

// The findings read in the window's language, like every other line of the log.
TEST(VerifyReport, FindingsAreTranslated) {
  struct Case {
    int language;
    FileVerdict verdict;
    const char* file;
    // An Unreadable reason is shown after the file in full-width parentheses.
    const char* reason;
    const char* expected;
  } cases[] = {
      {0, FileVerdict::Missing, "docs/说明.txt", "", "缺失：docs/说明.txt"},
      {0, FileVerdict::Unreadable, "a.dll", "Permission denied",
       "无法读取：a.dll（Permission denied）"},
      {kEnglish, FileVerdict::Changed, "include/kavrin.h", "", "Changed: include/kavrin.h"},
      {kEnglish, FileVerdict::Extra, "notes.txt", "", "Extra: notes.txt"},
      {kTraditional, FileVerdict::Missing, "docs/说明.txt", "", "缺失：docs/说明.txt"},
      {kTraditional, FileVerdict::Symlink, "lib", "", "符號鏈接：lib"},
  };
  for (const Case& c : cases) {
    // The translator is global, so each case installs its own language before formatting.
    InstallTranslator(c.language);
    EXPECT_EQ(FindingText({c.verdict, c.file, c.reason, true}), c.expected);
  }
  // Restores language 0, so later tests read the lines that language 0 gives.
  InstallTranslator(0);
}

// A missing file is part of the count: the last progress line ends at the number of entries.
TEST(VerifyReport, ProgressCountsFilesThatNeedNoReading) {
  test::TempDir install;
  test::WriteFileBytes(install / "a.txt", "a");
  test::WriteFileBytes(install / "b.txt", "changed");
  // a.txt matches its digest, b.txt's zero digest cannot match, and gone.txt is never written,
  // which gives two findings.
  test::WriteFileBytes(
      install / "all_file_json.json",
      R"({"common":{"files":[)"
      R"({"name":"a.txt","path":"","hash":")" +
          FileMd5Hex(install / "a.txt") +
          R"("},{"name":"b.txt","path":"","hash":"00000000000000000000000000000000"},)"
          R"({"name":"gone.txt","path":"","hash":"00000000000000000000000000000000"}]},)"
          R"("private":{"files":[]}})");
  ProgressCount last;
  // Only the progress callback is set. It keeps the last count reported.
  const VerifyOutcome outcome =
      VerifyInstallation(install.path(), {[&last](const ProgressCount& p) { last = p; }, {}});
  // failText explains a failed run.
  ASSERT_EQ(outcome.result, ResultOk) << outcome.failText;
  EXPECT_EQ(outcome.damage, 2u);
  EXPECT_EQ(last.filesDone, 3u);
  EXPECT_EQ(last.filesTotal, 3u);
  // One byte of a.txt plus seven of b.txt. The missing gone.txt adds a file to the count but no
  // bytes.
  EXPECT_EQ(last.bytesDone, 8u);
}

}  // namespace
}  // namespace devbench
