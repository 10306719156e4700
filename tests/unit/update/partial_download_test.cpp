#include "update/partial_download.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/temp_dir.h"
#include "util/md5.h"

namespace devbench {
namespace {

// The digest a download takes as it writes stands for the whole file only when it wrote the
// whole file: a continued file is read back instead, and a file the server sent again from its
// first byte is digested from that byte on.
TEST(PartialDownloadTest, TheWrittenDigestCoversTheWholeFileOrIsNotGiven) {
  const std::string body = "the second half";
  struct Case {
    const char* name;
    const char* earlier;  // what an earlier attempt left in the part file
    long status;
    std::optional<std::string> digest;
  } cases[] = {
      {"a first attempt", "", 200, Md5Hex(body)},
      {"a continued file", "the first half, ", 206, std::nullopt},
      {"a file sent again whole", "stale bytes", 200, Md5Hex(body)},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const std::filesystem::path target = dir / "lib" / "kavrin_core.dll";
    const std::string whole = std::string(c.earlier) + body;
    PartialDownload partial(target, Md5Hex(whole));
    if (*c.earlier) test::WriteFileBytes(partial.PartPath(), c.earlier);
    std::filesystem::create_directories(target.parent_path());
    ASSERT_FALSE(partial.Open(true)) << c.name;
    HttpRequest request;
    const WriteFunction write = partial.Attach(request);
    ResponseStart start{c.status, static_cast<std::int64_t>(body.size()), std::nullopt};
    if (c.status == 206)
      start.rangeStart = static_cast<std::int64_t>(std::string(c.earlier).size());
    ASSERT_TRUE(request.beforeBody(start)) << c.name;
    ASSERT_TRUE(write(body.data(), body.size())) << c.name;
    EXPECT_EQ(partial.WrittenDigest(), std::nullopt) << c.name << ": not before it is closed";
    ASSERT_FALSE(partial.Close()) << c.name;
    EXPECT_EQ(partial.WrittenDigest(), c.digest) << c.name;
  }
}

}  // namespace
}  // namespace devbench
