#include "platform/product_version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/unit/platform/case_name.h"

namespace devbench::platform {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

constexpr const char* kStamped64 = DEVBENCH_TEST_HELPER;  // linked by gcc with the stamp
constexpr const char* kStamped32 = DEVBENCH_STAMPED_ELF32;

TEST(ProductVersion, ReadsTheStampOfA32BitFile) {
  EXPECT_EQ(ReadProductVersion(kStamped32), "3.1.4.15");
}

TEST(ProductVersion, ReadsAStrippedFileThroughItsNoteSegment) {
  TempDir dir;
  std::string bytes = ReadFileBytes(kStamped64);
  // No section headers left, as `strip --strip-section-headers` leaves it: e_shoff, e_shnum 0.
  for (std::size_t at : {0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x3C, 0x3D}) bytes[at] = 0;
  WriteFileBytes(dir / "stripped", bytes);
  EXPECT_EQ(ReadProductVersion(dir / "stripped"), "2.2.0.34966");
}

struct DescriptorCase {
  const char* name;
  std::string json;  // no longer than the stamp of the 32-bit file; padded with NUL
  std::optional<std::string> expected;
  friend void PrintTo(const DescriptorCase& c, std::ostream* os) { *os << c.name; }
};

const DescriptorCase kDescriptorCases[] = {
    {"padded with NUL", "{\"version\":\"9.9\"}", "9.9"},
    {"number is no version", "{\"version\":31415}", std::nullopt},
    {"no version member", "{\"name\":\"sdk\"}", std::nullopt},
    {"not an object", "[\"3.1.4.15\"]", std::nullopt},
    {"not JSON", "version 3.1.4.15", std::nullopt},
    {"deeply nested", std::string(22, '['), std::nullopt},
};

class DescriptorTest : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(DescriptorTest, ReadsOnlyAStringVersion) {
  constexpr std::string_view kStamp = "{\"version\":\"3.1.4.15\"}";
  std::string bytes = ReadFileBytes(kStamped32);
  const std::size_t at = bytes.find(kStamp);
  ASSERT_NE(at, std::string::npos);
  std::string json = GetParam().json;
  ASSERT_LE(json.size(), kStamp.size());
  json.resize(kStamp.size(), '\0');
  bytes.replace(at, kStamp.size(), json);
  TempDir dir;
  WriteFileBytes(dir / "elf", bytes);
  EXPECT_EQ(ReadProductVersion(dir / "elf"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DescriptorTest, ::testing::ValuesIn(kDescriptorCases),
                         test::CaseName());

// Damaged files: every answer is either the true version or none, and nothing reads out of
// bounds (the sanitizer build checks that).
void ExpectTrueVersionOrNone(const std::filesystem::path& file, const char* version,
                             const std::string& what) {
  const std::optional<std::string> read = ReadProductVersion(file);
  if (read) {
    EXPECT_EQ(*read, version) << what;
  }
}

TEST(ProductVersion, SurvivesTruncation) {
  TempDir dir;
  for (const auto& [source, version] :
       {std::pair{kStamped32, "3.1.4.15"}, std::pair{kStamped64, "2.2.0.34966"}}) {
    const std::string bytes = ReadFileBytes(source);
    // Every length through the headers and notes, then samples through the rest.
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length < std::min<std::size_t>(bytes.size(), 2048); ++length) {
      lengths.push_back(length);
    }
    for (std::size_t i = 0; i < 64; ++i) lengths.push_back(bytes.size() * i / 64);
    for (const std::size_t length : lengths) {
      WriteFileBytes(dir / "cut", bytes.substr(0, length));
      ExpectTrueVersionOrNone(dir / "cut", version, "cut at " + std::to_string(length));
    }
  }
}

TEST(ProductVersion, SurvivesHostileBytesAnywhere) {
  TempDir dir;
  const std::string bytes = ReadFileBytes(kStamped32);
  // The version's own characters change the version, naturally; everything else must not.
  const std::size_t version_at = bytes.find("3.1.4.15");
  ASSERT_NE(version_at, std::string::npos);
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (at >= version_at && at < version_at + 8) continue;
    for (const char hostile : {'\0', '\x7f', '\x80', '\xff'}) {
      std::string damaged = bytes;
      damaged[at] = hostile;
      WriteFileBytes(dir / "damaged", damaged);
      ExpectTrueVersionOrNone(dir / "damaged", "3.1.4.15", "byte " + std::to_string(at));
    }
  }
}

}  // namespace
}  // namespace devbench::platform
