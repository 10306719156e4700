#pragma once

#include <string_view>

namespace devbench::test {

// Whether this system lets the tests create symbolic links, to files and to folders. Wine cannot
// (it answers "Function not implemented"), nor can Windows without the right to. Tried once, in a
// temporary folder of its own.
bool CanCreateLinks();

// What a test that needs links says when it skips: GTEST_SKIP() << test::kNoLinks.
inline constexpr std::string_view kNoLinks = "this system cannot create symbolic links";

}  // namespace devbench::test
