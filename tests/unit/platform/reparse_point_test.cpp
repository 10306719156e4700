#include "platform/win32/reparse_point.h"

#include <gtest/gtest.h>

namespace devbench::platform {
namespace {

// What a removal must take as a link and never enter: Wine shows no junction, so the decision is
// shown here by the attributes Windows gives each kind of entry.
TEST(ReparsePointTest, EveryReparsePointIsALinkAndNothingElseIs) {
  const struct {
    const char* entry;
    DWORD attributes;
    bool link;
  } cases[] = {
      {"junction", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, true},
      {"folder symbolic link", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, true},
      {"file symbolic link", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT, true},
      {"hidden system junction (Documents and Settings)",
       FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
           FILE_ATTRIBUTE_REPARSE_POINT,
       true},
      {"folder", FILE_ATTRIBUTE_DIRECTORY, false},
      {"read-only folder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY, false},
      {"file", FILE_ATTRIBUTE_ARCHIVE, false},
      {"plain file", FILE_ATTRIBUTE_NORMAL, false},
      {"missing", INVALID_FILE_ATTRIBUTES, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsLinkAttributes(c.attributes), c.link) << c.entry;
}

}  // namespace
}  // namespace devbench::platform
