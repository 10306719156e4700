#include "platform/path_text.h"

#include <gtest/gtest.h>

#include <string>

namespace devbench::platform {
namespace {

// Names that are not ASCII survive the way from text to path and back, on Windows too, where a
// path made from a std::string would take each UTF-8 byte for a character of its own.
TEST(PathTextTest, UnicodeNamesSurviveTheRoundTrip) {
  const std::string text = "sdk/\xE5\xB7\xA5\xE5\x85\xB7/\xD0\x9A\xCE\xA9\xC3\xA4.dll";
  const std::filesystem::path path = PathFromUtf8(text);
  EXPECT_EQ(PathToUtf8(path), text);
  EXPECT_EQ(PathToUtf8(path.filename()), "\xD0\x9A\xCE\xA9\xC3\xA4.dll");
#ifdef _WIN32
  EXPECT_EQ(path.native(), L"sdk/\u5DE5\u5177/\u041A\u03A9\u00E4.dll");
#else
  EXPECT_EQ(path.native(), text);
#endif
}

}  // namespace
}  // namespace devbench::platform
