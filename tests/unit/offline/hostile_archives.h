#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/unit/offline/package_builder.h"

namespace devbench::test {

// An archive the import refuses whole, for the entry `refused`.
struct HostileArchive {
  const char* name;
  Producer producer;
  std::vector<ZipEntry> entries;
  std::string refused;
};

// Names that leave the unpacking folder and links, each aimed at `root` (a folder the test
// watches: nothing may appear there).
inline std::vector<HostileArchive> HostileArchives(const std::filesystem::path& root) {
  using Kind = ZipEntry::Kind;
  const std::string outside = (root / "evil.txt").string();
  return {
      {"DotDot", Producer::Python, {{"good.txt", "ok"}, {"../evil.txt", "x"}}, "../evil.txt"},
      {"DotDotInside", Producer::Python, {{"a/../../evil.txt", "x"}}, "a/../../evil.txt"},
      {"Absolute", Producer::Python, {{outside, "x"}}, outside},
      {"Backslashes", Producer::Python, {{"..\\evil.txt", "x"}}, "..\\evil.txt"},
      {"MixedSeparators",
       Producer::Python,
       {{"sub\\..\\../evil.txt", "x"}},
       "sub\\..\\../evil.txt"},
      {"Drive", Producer::Python, {{"C:\\evil.txt", "x"}}, "C:\\evil.txt"},
      {"LinkThenFileThroughIt",
       Producer::Python,
       {{"link", root.string(), Kind::Link}, {"link/evil.txt", "x"}},
       "link"},
      {"RelativeLink", Producer::Python, {{"up", "../..", Kind::Link}}, "up"},
      {"LinkByInfoZip",
       Producer::InfoZip,
       {{"a.txt", "ok"}, {"escape", "/etc", Kind::Link}},
       "escape"},
  };
}

}  // namespace devbench::test
