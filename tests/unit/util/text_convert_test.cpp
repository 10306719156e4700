#include "util/text_convert.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace devbench {
namespace {

struct ValidCase {
  std::string_view utf8;
  std::u16string_view utf16;
};

// Text that both directions must carry unchanged.
constexpr ValidCase kValidCases[] = {
    {"", u""},
    {"C:\\Program Files\\sdk", u"C:\\Program Files\\sdk"},
    {"caf\xC3\xA9", u"caf\u00E9"},                  // two-byte form
    {"\xE4\xB8\xAD\xE6\x96\x87", u"\u4E2D\u6587"},  // Chinese: three bytes each
    {"\xEF\xBF\xBF", u"\uFFFF"},                    // top of the BMP
    {"x\xF0\x9F\x98\x80y", u"x\U0001F600y"},        // four bytes, a surrogate pair
    {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},            // the last code point
    {"\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80", u"\u007F\u0080\u07FF\u0800"},  // length boundaries
};

TEST(TextConvertTest, ValidTextRoundTrips) {
  for (const ValidCase& c : kValidCases) {
    SCOPED_TRACE(std::string(c.utf8));
    EXPECT_EQ(Utf8ToWide(c.utf8), c.utf16);
    EXPECT_EQ(WideToUtf8(c.utf16), c.utf8);
  }
}

// The system ANSI code page is UTF-8 on Linux. On Windows it is the code page the system is set
// to, which the platform's own tests cover.
#ifndef _WIN32
TEST(TextConvertTest, AnsiFormsAreTheUtf8OnesOnLinux) {
  for (const ValidCase& c : kValidCases) {
    SCOPED_TRACE(std::string(c.utf8));
    EXPECT_EQ(AnsiToWide(c.utf8), c.utf16);
    EXPECT_EQ(WideToAnsi(c.utf16), c.utf8);
  }
}
#endif

struct InvalidUtf8Case {
  std::string_view name;
  std::string_view utf8;
  std::u16string_view expected;
};

// Each maximal ill-formed subsequence becomes one U+FFFD; the byte that broke a sequence is read
// again as the start of the next one.
constexpr InvalidUtf8Case kInvalidUtf8Cases[] = {
    {"stray continuation", "a\x80z", u"a\uFFFDz"},
    {"two stray continuations", "\x80\xBF", u"\uFFFD\uFFFD"},
    {"lead at the end", "a\xC3", u"a\uFFFD"},
    {"truncated three-byte", "\xE4\xB8z", u"\uFFFDz"},
    {"truncated then valid", "\xE4\xB8\xE4\xB8\xAD", u"\uFFFD\u4E2D"},
    {"truncated four-byte at the end", "\xF0\x9F\x98", u"\uFFFD"},
    {"overlong two-byte", "\xC0\x80", u"\uFFFD\uFFFD"},
    {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
    {"overlong four-byte", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"never a lead", "\xF5\xFE\xFF", u"\uFFFD\uFFFD\uFFFD"},
    {"ASCII cuts a sequence", "\xE4z\xAD", u"\uFFFDz\uFFFD"},
};

TEST(TextConvertTest, InvalidUtf8BecomesReplacementCharacters) {
  for (const InvalidUtf8Case& c : kInvalidUtf8Cases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(Utf8ToWide(c.utf8), c.expected);
  }
}

struct LoneSurrogateCase {
  std::string_view name;
  std::u16string_view utf16;
  std::string_view expected;
};

constexpr LoneSurrogateCase kLoneSurrogateCases[] = {
    {"high alone", u"\xD800", "\xEF\xBF\xBD"},
    {"high at the end", u"a\xDBFF", "a\xEF\xBF\xBD"},
    {"low alone", u"a\xDC00z",
     "a\xEF\xBF\xBD"
     "z"},
    {"pair in the wrong order", u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"high before a letter", u"\xD83Dz",
     "\xEF\xBF\xBD"
     "z"},
    {"two highs then a low", u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
};

TEST(TextConvertTest, LoneSurrogatesBecomeReplacementCharacters) {
  for (const LoneSurrogateCase& c : kLoneSurrogateCases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(WideToUtf8(c.utf16), c.expected);
  }
}

TEST(TextConvertTest, EmbeddedTerminatorEndsTheText) {
  using namespace std::string_view_literals;
  EXPECT_EQ(Utf8ToWide("ab\0cd"sv), u"ab");
  EXPECT_EQ(Utf8ToWide("\0cd"sv), u"");
  EXPECT_EQ(WideToUtf8(u"ab\0cd"sv), "ab");
  EXPECT_EQ(WideToAnsi(u"\0cd"sv), "");
}

}  // namespace
}  // namespace devbench
