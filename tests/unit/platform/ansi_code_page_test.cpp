#include "platform/ansi_code_page.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <string>
#include <string_view>

namespace devbench::platform {
namespace {

using namespace std::string_view_literals;

TEST(AnsiCodePageTest, AsciiPassesAndTextEndsAtItsFirstNul) {
  EXPECT_EQ(AnsiToUtf8("config.ini [BASIC] ALT+B"), "config.ini [BASIC] ALT+B");
  EXPECT_EQ(Utf8ToAnsi("config.ini [BASIC] ALT+B"), "config.ini [BASIC] ALT+B");
  EXPECT_EQ(AnsiToUtf8("ab\0cd"sv), "ab");
  EXPECT_EQ(Utf8ToAnsi("ab\0cd"sv), "ab");
  EXPECT_EQ(AnsiToUtf8(""), "");
}

// No ANSI code page holds characters beyond the basic plane, such as this emoji: on Windows they
// turn into the default character, on Linux, where the code page is UTF-8, they stay.
TEST(AnsiCodePageTest, CharactersTheCodePageLacksAreLostOnlyOnWindows) {
  const std::string emoji = "\xF0\x9F\x98\x80";
  const std::string back = AnsiToUtf8(Utf8ToAnsi("x" + emoji));
#ifdef _WIN32
  EXPECT_EQ(back.find(emoji), std::string::npos) << back;
  EXPECT_EQ(back.front(), 'x');
#else
  EXPECT_EQ(back, "x" + emoji);
#endif
}

#ifdef _WIN32
// What the profile functions of a Simplified Chinese system store: GBK bytes.
TEST(AnsiCodePageTest, ChineseSystemsUseGbk) {
  if (GetACP() != 936) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 936";
  EXPECT_EQ(Utf8ToAnsi("\xE4\xB8\xAD\xE6\x96\x87"), "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(AnsiToUtf8("\xD6\xD0\xCE\xC4"), "\xE4\xB8\xAD\xE6\x96\x87");
}

TEST(AnsiCodePageTest, WesternSystemsUseWindows1252) {
  if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1252";
  EXPECT_EQ(Utf8ToAnsi("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xE9 \x80");
  EXPECT_EQ(AnsiToUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
}
#else
TEST(AnsiCodePageTest, LinuxBytesPassUnchanged) {
  EXPECT_EQ(AnsiToUtf8("\xE4\xB8\xAD \xFF"), "\xE4\xB8\xAD \xFF");
  EXPECT_EQ(Utf8ToAnsi("\xE4\xB8\xAD \xFF"), "\xE4\xB8\xAD \xFF");
}
#endif

}  // namespace
}  // namespace devbench::platform
