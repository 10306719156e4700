/*
 * Checks WriteProfileString and IniFile saving by comparing whole files byte for byte. The table
 * cases each write one key into a prepared file, so line ends, byte-order marks, comments and
 * unreadable lines all count in the result. The fixture tests cover a missing file, a missing
 * folder, a folder in place of the file, names that would read back as something else, and a very
 * large value. ReadProfileString only confirms that what was written reads back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/ini_file.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/platform/case_name.h"

namespace devbench::platform {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;
using namespace std::string_literals;

// One write: the file's bytes before, the section, key and value passed in, and the bytes expected
// after. before, value and after are std::string because some cases hold a NUL that a const char*
// would end at.
struct WriteCase {
  const char* name;
  std::string before;
  const char* section;
  const char* key;
  std::string value;
  std::string after;
  // Lets gtest show the case's name instead of its bytes.
  friend void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
};

// In the first case "basic" finds "[BASIC]" and "key" finds "  Key = old ", which becomes
// "Key=new". A new key lands after the section's last key line, before the blank line and comment
// that lead to [B]. An empty file starts with CR LF; otherwise added lines copy the file's own
// line end. A value is cut at its first line break or NUL, so "[Evil]" never becomes a section.
const WriteCase kWriteCases[] = {
    {"changes the line in place, keeping the key's spelling",
     "; head\r\n[BASIC]\r\n  Key = old \r\nother = 1\r\n", "basic", "key", "new",
     "; head\r\n[BASIC]\r\nKey=new\r\nother = 1\r\n"},
    {"appends a key after the last key line of its section",
     "[A]\r\na=1\r\n\r\n; about B\r\n[B]\r\nb=2\r\n", "A", "c", "3",
     "[A]\r\na=1\r\nc=3\r\n\r\n; about B\r\n[B]\r\nb=2\r\n"},
    {"appends a key to an empty section", "[A]\n\n[B]\n", "A", "c", "3", "[A]\nc=3\n\n[B]\n"},
    {"appends a missing section at the end", "[A]\na=1\n", "New", "k", "v",
     "[A]\na=1\n[New]\nk=v\n"},
    {"ends an unterminated last line first", "[A]\na=1", "New", "k", "v", "[A]\na=1\n[New]\nk=v\n"},
    {"appends to a section ending the file without line end", "[A]\na=1", "A", "b", "2",
     "[A]\na=1\nb=2\n"},
    {"starts an empty file with CR LF", "", "S", "k", "v", "[S]\r\nk=v\r\n"},
    {"trims the names it writes", "", " S ", " k ", "v", "[S]\r\nk=v\r\n"},
    {"writes the value as given", "[S]\nk=1\n", "S", "k", " \"v\" ; x ", "[S]\nk= \"v\" ; x \n"},
    {"cuts a value at its first line break", "[S]\nk=1\n", "S", "k", "one\r\n[Evil]\ntwo=2",
     "[S]\nk=one\n"},
    {"cuts a value at a NUL", "[S]\nk=1\n", "S", "k", "one\0two"s, "[S]\nk=one\n"},
    {"changes the first of duplicate sections", "[S]\na=1\n[S]\nb=2\n", "S", "b", "3",
     "[S]\na=1\nb=3\n[S]\nb=2\n"},
    {"changes the first of duplicate keys", "[S]\nk=1\nk=2\n", "S", "k", "9", "[S]\nk=9\nk=2\n"},
    {"keeps each line's own line end", "[S]\r\nk=1\nx=2\r\n", "S", "k", "9", "[S]\r\nk=9\nx=2\r\n"},
    {"keeps garbage and binary lines byte for byte", "[S]\n\0\xff bin \t\nk=1\n junk \n"s, "S", "k",
     "2", "[S]\n\0\xff bin \t\nk=2\n junk \n"s},
    {"does not take a comment for the key", "[S]\n;k=1\n", "S", "k", "2", "[S]\nk=2\n;k=1\n"},
    {"does not take a key before any section", "k=1\n[S]\n", "S", "k", "2", "k=1\n[S]\nk=2\n"},
    {"keeps a byte-order mark", "\xEF\xBB\xBF[S]\nk=1\n", "S", "k", "2", "\xEF\xBB\xBF[S]\nk=2\n"},
    {"replaces a key after a lone CR", "[S]\rk=1\r", "S", "k", "2", "[S]\rk=2\r"},
    {"adds lines with the file's lone CR", "[S]\rk=1", "S", "n", "2", "[S]\rk=1\rn=2\r"},
    {"keeps UTF-16 little-endian", "\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0"s + "1\0\r\0\n\0"s, "S", "k",
     "\xE4\xB8\xAD", "\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0"s + "\x2D\x4E\r\0\n\0"s},
    {"keeps UTF-16 big-endian", "\xFE\xFF\0[\0S\0]\0\n"s, "S", "k", "v",
     "\xFE\xFF\0[\0S\0]\0\n\0k\0=\0v\0\n"s},
};

// gtest builds a new fixture for every case, so each write starts in its own dir_.
class IniWriteTest : public ::testing::TestWithParam<WriteCase> {
 protected:
  TempDir dir_;
};

TEST_P(IniWriteTest, WritesLikeTheProfileFunctions) {
  const WriteCase& c = GetParam();
  const auto file = dir_ / "config.ini";
  WriteFileBytes(file, c.before);
  // ASSERT stops the case here, so a refused write is not also reported as a byte mismatch.
  ASSERT_TRUE(WriteProfileString(file, c.section, c.key, c.value));
  EXPECT_EQ(ReadFileBytes(file), c.after);
}

INSTANTIATE_TEST_SUITE_P(Rules, IniWriteTest, ::testing::ValuesIn(kWriteCases), test::CaseName());

class IniSaveTest : public ::testing::Test {
 protected:
  TempDir dir_;
  std::filesystem::path file_ = dir_ / "config.ini";
};

TEST_F(IniSaveTest, WriteCreatesAMissingFile) {
  ASSERT_TRUE(WriteProfileString(file_, "BASIC", "k", "v"));
  EXPECT_EQ(ReadProfileString(file_, "BASIC", "k"), "v");
}

TEST_F(IniSaveTest, SaveIntoAMissingFolderFails) {
  // Save does not create the parent folder, and the failure comes back as the errc value.
  EXPECT_EQ(IniFile().Save(dir_ / "absent" / "config.ini"), std::errc::no_such_file_or_directory);
}

TEST_F(IniSaveTest, WriteRefusesAFileItCannotRead) {
  // A folder opens like a file but cannot be read; saving over it would lose what it holds.
  EXPECT_FALSE(WriteProfileString(dir_.path(), "S", "k", "v"));
}

// Each name below would read back as something else. A key holding "=" splits at it, and a key
// starting with ";" after its blank reads as a comment. Key "[k" with value "v]" would give the
// line "[k=v]", a section.
TEST_F(IniSaveTest, NamesThatCannotBeReadBackWriteNothing) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"", "k", "v"},
      {"S", " ", "v"},
      // Found by fuzzing: each of these lines would read as another key, a comment or a section.
      {"S", "a=b", "v"},
      {"S", " ;k", "v"},
      {"Z", "[BASIC]&", ""},
      {"S", "[k", "v]"},
  };
  WriteFileBytes(file_, "[S]\nk=1\n");
  // The file is checked after every attempt, so any case that wrote something is named by its key.
  for (const Case& c : cases) {
    EXPECT_FALSE(WriteProfileString(file_, c.section, c.key, c.value)) << c.key;
    EXPECT_EQ(ReadFileBytes(file_), "[S]\nk=1\n") << c.key;
  }
  ASSERT_TRUE(WriteProfileString(file_, "S", "k;[]", "v")) << "such characters further in are fine";
  EXPECT_EQ(ReadProfileString(file_, "S", "k;[]"), "v");
}

// A new file gets CR LF line ends; all 100000 characters are written, and reading returns only the
// first 259.
TEST_F(IniSaveTest, HugeValueIsStoredWholeAndReadCut) {
  const std::string huge(100000, 'h');
  ASSERT_TRUE(WriteProfileString(file_, "S", "k", huge));
  EXPECT_EQ(ReadFileBytes(file_), "[S]\r\nk=" + huge + "\r\n");
  EXPECT_EQ(ReadProfileString(file_, "S", "k"), std::string(259, 'h'));
}

}  // namespace
}  // namespace devbench::platform
