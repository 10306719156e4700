/*
 * Tests ReadProfileString and IniFile loading against a table of raw file bytes. Each case is
 * written to config.ini in a fresh temporary folder and read back by section and key. The table
 * fixes the parsing rules: names are trimmed and compared without case, and one matching pair of
 * quotes is stripped. There are no escapes or inline comments, and only the first matching section
 * and key count. A byte-order mark or UTF-16 text ends up as UTF-8, and values are cut to 259
 * UTF-16 units. Separate tests cover a huge value, a missing file and files that cannot be read.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/ini_file.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/platform/case_name.h"

namespace devbench::platform {
namespace {

using test::TempDir;
using test::WriteFileBytes;
using namespace std::string_literals;

std::string Repeat(std::string_view unit, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += unit;
  return text;
}

// A file as a Windows editor saves it as "Unicode": a byte-order mark, then UTF-16.
std::string Utf16File(std::u16string_view text, bool bigEndian) {
  // The mark comes first, then each unit as two bytes in the chosen order. For example, u'['
  // (0x005B) becomes "\x5B\x00" little-endian and "\x00\x5B" big-endian.
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

struct ReadCase {
  const char* name;
  std::string file;
  const char* section;
  const char* key;
  // nullopt means the key was not found, which differs from an empty value "" that is present.
  std::optional<std::string> expected;
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

// The s suffix keeps bytes after an embedded \0, which a plain literal would cut off. In the
// UTF-16 cut case, a 130th four-byte character would need units 259 and 260, so the value stops at
// 129 rather than split the pair. Invalid UTF-8 counts one unit per byte, giving 259 bytes.
const ReadCase kReadCases[] = {
    {"plain", "[BASIC]\r\nkey=value\r\n", "BASIC", "key", "value"},
    {"names ignore case", "[basic]\nKEY=v\n", "Basic", "kEy", "v"},
    {"blanks around names and values", "  [ BASIC ]  \n \t key  =  two  words \t\n", "BASIC", "key",
     "two  words"},
    {"blanks around requested names", "[BASIC]\nkey=v\n", " BASIC ", " key ", "v"},
    {"double quotes", "[S]\nk=\"quoted value\"\n", "S", "k", "quoted value"},
    {"single quotes", "[S]\nk='x'\n", "S", "k", "x"},
    {"blanks inside quotes stay", "[S]\nk = \"  a  \"  \n", "S", "k", "  a  "},
    {"only one pair of quotes", "[S]\nk=\"\"x\"\"\n", "S", "k", "\"x\""},
    {"unmatched quotes stay", "[S]\nk=\"abc'\n", "S", "k", "\"abc'"},
    {"lone quote stays", "[S]\nk=\"\n", "S", "k", "\""},
    {"no escapes", "[S]\nk=C:\\new\\table\n", "S", "k", "C:\\new\\table"},
    {"no inline comments", "[S]\nk=a ; b # c\n", "S", "k", "a ; b # c"},
    {"comma is no list", "[S]\nk=Alt, B\n", "S", "k", "Alt, B"},
    {"equals sign in value", "[S]\nk=a=b\n", "S", "k", "a=b"},
    {"empty value is present", "[S]\nk=\n", "S", "k", ""},
    {"absent key", "[S]\nother=1\n", "S", "k", std::nullopt},
    {"absent section", "[S]\nk=1\n", "T", "k", std::nullopt},
    {"comment line is no key", "[S]\n;k=commented\n", "S", "k", std::nullopt},
    {"first of duplicate keys", "[S]\nk=1\nK=2\n", "S", "k", "1"},
    {"first of duplicate sections", "[S]\nk=1\n[s]\nk=2\n", "S", "k", "1"},
    {"later duplicate section is not searched", "[S]\na=1\n[S]\nk=2\n", "S", "k", std::nullopt},
    {"keys before any section", "k=1\n[S]\n", "S", "k", std::nullopt},
    {"key of another section", "[A]\nk=1\n[B]\nx=2\n", "B", "k", std::nullopt},
    {"garbage lines ignored", "[S]\ngarbage line\n[broken\nk=v\n", "S", "k", "v"},
    {"unclosed bracket is no section", "[S\nk=v\n", "S", "k", std::nullopt},
    {"text after the bracket", "[S] ; about S\nk=v\n", "S", "k", "v"},
    {"binary bytes", "[S]\n\0\xff\x01junk\nk=\x01\x02\xfe\n"s, "S", "k", "\x01\x02\xfe"},
    {"byte-order mark", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "v"},
    {"UTF-16 little-endian", Utf16File(u"[S]\r\nk=\u4E2Dv\r\n", false), "S", "k", "\xE4\xB8\xADv"},
    {"UTF-16 big-endian", Utf16File(u"[S]\r\nk=v\r\n", true), "S", "k", "v"},
    {"NUL ends the value", "[S]\nk=ab\0cd\n"s, "S", "k", "ab"},
    {"lone CR ends a line", "[S]\rk=v\rother=1\r", "S", "k", "v"},
    {"no line end at the end", "[S]\nk=v", "S", "k", "v"},
    {"lone CR before LF", "[S]\r\nk=v\r\r\n", "S", "k", "v"},
    {"cut to 259 characters", "[S]\nk=" + std::string(300, 'a') + "\n", "S", "k",
     std::string(259, 'a')},
    {"cut after the quotes are stripped", "[S]\nk=\"" + std::string(300, 'b') + "\"\n", "S", "k",
     std::string(259, 'b')},
    // Three bytes each in UTF-8, one character each for the Windows functions.
    {"cut counts characters", "[S]\nk=" + Repeat("\xE4\xB8\xAD", 300) + "\n", "S", "k",
     Repeat("\xE4\xB8\xAD", 259)},
    // Outside the basic plane a character takes two UTF-16 units: 129 of them fill 258 units.
    {"cut counts UTF-16 units", "[S]\nk=" + Repeat("\xF0\x9F\x98\x80", 200) + "\n", "S", "k",
     Repeat("\xF0\x9F\x98\x80", 129)},
    {"invalid UTF-8 counts byte by byte", "[S]\nk=" + std::string(300, '\xff') + "\n", "S", "k",
     std::string(259, '\xff')},
};

class IniReadTest : public ::testing::TestWithParam<ReadCase> {
 protected:
  TempDir dir_;
};

TEST_P(IniReadTest, ReadsLikeTheProfileFunctions) {
  const ReadCase& c = GetParam();
  const auto file = dir_ / "config.ini";
  WriteFileBytes(file, c.file);
  EXPECT_EQ(ReadProfileString(file, c.section, c.key), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, IniReadTest, ::testing::ValuesIn(kReadCases), test::CaseName());

TEST(IniRead, HugeValueGivesItsFirst259Characters) {
  TempDir dir;
  const auto file = dir / "config.ini";
  WriteFileBytes(file, "[S]\nk=" + std::string(100000, 'z') + "\n");
  // 100000 bytes shows that the cut holds far beyond any line of ordinary length.
  EXPECT_EQ(ReadProfileString(file, "S", "k"), std::string(259, 'z'));
}

TEST(IniRead, MissingFileIsAnEmptyDocument) {
  TempDir dir;
  // A missing file reads as an absent key, and TryLoad treats it as an empty document rather than
  // an error.
  EXPECT_EQ(ReadProfileString(dir / "absent.ini", "S", "k"), std::nullopt);
  EXPECT_TRUE(IniFile::TryLoad(dir / "absent.ini").has_value());
}

TEST(IniRead, UnreadableFileIsReportedByTryLoad) {
  TempDir dir;  // a folder opens, but cannot be read as a file
  // A folder can be opened but not read, so TryLoad gives no value while Load falls back to empty
  // text.
  EXPECT_FALSE(IniFile::TryLoad(dir.path()).has_value());
  EXPECT_EQ(IniFile::Load(dir.path()).Text(), "");
  // Half a UTF-16 unit after the mark is no UTF-16 text.
  WriteFileBytes(dir / "config.ini", Utf16File(u"[S]", false) + "x");
  std::error_code error;
  // The failure reason comes back through the optional error_code argument.
  EXPECT_FALSE(IniFile::TryLoad(dir / "config.ini", &error).has_value());
  EXPECT_EQ(error, std::errc::illegal_byte_sequence);
}

}  // namespace
}  // namespace devbench::platform
