// What a mirror address and a build version may be: text from config.ini and from the vendor's
// answer that becomes a path or an address.
#include <gtest/gtest.h>

#include "update/mirror_layout.h"
#include "update/mirror_source.h"

namespace devbench {
namespace {

// Each case gives the text and either the web address or the folder it parses to, or neither when
// the text is refused. A web address gains a trailing slash and keeps its scheme's case. A folder
// is normalised, so /srv/old/../mirror gives /srv/mirror. A file URL is percent-decoded, so %20
// becomes a space, but an escape for a zero byte and a malformed escape such as %zz are refused.
TEST(MirrorAddress, NamesAWebServerOrAnAbsoluteFolderAndNothingElse) {
  const struct {
    const char* text;
    std::optional<std::string> url;
    std::optional<std::string> folder;
  } cases[] = {
      {"", {}, {}},
      {"http://mirror.example/sdk", "http://mirror.example/sdk/", {}},
      {"HTTPS://mirror.example:8443/", "HTTPS://mirror.example:8443/", {}},
      {"http://", {}, {}},
      {"https:///sdk", {}, {}},
      {"ftp://mirror.example/sdk", {}, {}},
      {"/srv/mirror", {}, "/srv/mirror"},
      {"/srv/old/../mirror", {}, "/srv/mirror"},
      {"mirror", {}, {}},
      {"./mirror", {}, {}},
      {"file:///srv/team%20mirror", {}, "/srv/team mirror"},
      {"file://localhost/srv/mirror", {}, "/srv/mirror"},
      {"file://fileserver/share", {}, {}},  // a share of another machine: Windows only
      {"file:///srv/a%00b", {}, {}},
      {"file:///srv/%zz", {}, {}},
      {"file://", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<MirrorSource> source = ParseMirrorAddress(c.text);
    // A source exists exactly when one expected field is set, and the field that is not expected
    // must then read empty.
    ASSERT_EQ(source.has_value(), c.url.has_value() || c.folder.has_value());
    if (!source) continue;
    EXPECT_EQ(source->url, c.url.value_or(""));
    EXPECT_EQ(source->folder.string(), c.folder.value_or(""));
  }
}

// The digest is lower-cased, and its first two characters name the subfolder under objects, for
// the web and folder forms alike.
TEST(MirrorAddress, AnObjectIsNamedByItsDigestInLowerCase) {
  const auto web = ParseMirrorAddress("http://mirror.example/sdk");
  ASSERT_TRUE(web);
  EXPECT_EQ(web->ObjectUrl("0A1B2C3D4E5F60718293A4B5C6D7E8F9"),
            "http://mirror.example/sdk/objects/0a/0a1b2c3d4e5f60718293a4b5c6d7e8f9");
  const auto folder = ParseMirrorAddress("/srv/mirror");
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->ObjectPath("0A1B2C3D4E5F60718293A4B5C6D7E8F9").string(),
            "/srv/mirror/objects/0a/0a1b2c3d4e5f60718293a4b5c6d7e8f9");
}

// 999999999 is accepted as a part and 1000000000 is refused. Empty parts, a trailing dot, path
// characters and a trailing space also make the whole text refused.
TEST(BuildVersion, OnlyNumbersBetweenDotsNameABuild) {
  const struct {
    const char* text;
    std::optional<std::vector<std::uint32_t>> numbers;
  } cases[] = {
      {"2.0.0.1", std::vector<std::uint32_t>{2, 0, 0, 1}},
      {"10.2", std::vector<std::uint32_t>{10, 2}},
      {"999999999.0", std::vector<std::uint32_t>{999999999, 0}},
      {"1000000000.0", {}},
      {"", {}},
      {"2..1", {}},
      {"2.0.", {}},
      {"../2.0", {}},
      {"2.0.0.1/x", {}},
      {"2.0.0.1 ", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildVersionNumbers(c.text), c.numbers) << c.text;
  }
}

}  // namespace
}  // namespace devbench
