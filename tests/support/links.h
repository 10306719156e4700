#pragma once

#include <filesystem>
#include <string_view>

namespace devbench::test {

// Whether this system lets the tests create symbolic links, to files and to folders. Wine cannot
// (it answers "Function not implemented"), nor can Windows without the right to. Tried once, in a
// temporary folder of its own.
bool CanCreateLinks();

// Makes `link` a link to the folder `target`, as somebody planting one would: a symbolic link on
// Linux; under Wine, which cannot make one itself, a Linux symbolic link (made by ln), which Wine
// shows as a reparse point, as Windows shows a junction; on Windows a symbolic link where the
// test may make one. False when it could not be made.
bool MakeFolderLink(const std::filesystem::path& target, const std::filesystem::path& link);

// What a test that needs links says when it skips: GTEST_SKIP() << test::kNoLinks.
inline constexpr std::string_view kNoLinks = "this system cannot create symbolic links";

}  // namespace devbench::test
