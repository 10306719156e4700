/*
 * Checks SamePath and PathKey against how the host's file systems compare names. Each case gives
 * two UTF-8 paths and the expected answer on Windows and on Linux. kWindows picks the column at
 * compile time, and each pair is checked in both orders and through PathKey.
 */
#include "platform/path_equality.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/path_text.h"
#include "tests/unit/platform/case_name.h"

namespace devbench::platform {
namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// Windows file systems ignore letter case in every script (not ASCII alone) and read "/" as "\";
// Linux ones tell every byte apart.
struct SamePathCase {
  std::string name;
  std::string a;
  std::string b;
  bool on_windows;
  bool on_linux;
};

// Lets gtest name a failing case instead of printing its bytes.
std::ostream& operator<<(std::ostream& out, const SamePathCase& c) { return out << c.name; }

// The last four cases expect no match on either system: a trailing blank is not trimmed, a longer
// name is not a prefix match, and an accented letter does not equal its plain one.
const SamePathCase kCases[] = {
    {"identical", "sdk/include/kavrin.h", "sdk/include/kavrin.h", true, true},
    {"ascii case", "sdk/include/Kavrin.H", "SDK/include/kavrin.h", true, false},
    {"latin accents", "sdk/\xC3\x84rger.txt", "SDK/\xC3\xA4RGER.TXT", true, false},
    {"greek", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1",
     "\xCE\xA9\xCE\x9C\xCE\x88\xCE\x93\xCE\x91", true, false},
    {"cyrillic", "\xD0\xBA\xD0\xB8\xD1\x80", "\xD0\x9A\xD0\x98\xD0\xA0", true, false},
    {"chinese", "\xE5\xB7\xA5\xE5\x85\xB7/a.dll", "\xE5\xB7\xA5\xE5\x85\xB7/A.DLL", true, false},
    {"separators", "tool/devbench/setup.exe", "tool\\devbench\\setup.exe", true, false},
    {"different names", "sdk/a.h", "sdk/b.h", false, false},
    {"trailing blank", "sdk/a.h", "sdk/a.h ", false, false},
    {"longer", "sdk/a.h", "sdk/a.hh", false, false},
    {"accent is no case", "cafe", "caf\xC3\xA9", false, false},
};

class SamePathTest : public ::testing::TestWithParam<SamePathCase> {};

TEST_P(SamePathTest, FollowsTheFileSystemAndPathKeyAgrees) {
  const SamePathCase& c = GetParam();
  // Both paths are made through PathFromUtf8, so on Windows a multi-byte name becomes its own
  // characters, not one character per byte.
  const std::filesystem::path a = PathFromUtf8(c.a);
  const std::filesystem::path b = PathFromUtf8(c.b);
  const bool expected = kWindows ? c.on_windows : c.on_linux;
  EXPECT_EQ(SamePath(a, b), expected);
  EXPECT_EQ(SamePath(b, a), expected);
  // Two keys must be equal exactly when SamePath calls the paths the same.
  EXPECT_EQ(PathKey(a) == PathKey(b), expected);
}

INSTANTIATE_TEST_SUITE_P(Names, SamePathTest, ::testing::ValuesIn(kCases), test::CaseName());

}  // namespace
}  // namespace devbench::platform
