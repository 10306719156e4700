/*
 * Tests the offline-setup route, which announces a zipped package's URI, MD5 digest and size, and
 * the package download itself. ReadZip unpacks the downloaded archive with minizip. The first
 * entry must be the manifest, equal to the update route's data, and the remaining entries must
 * match the manifest's common and private file lists one to one, digest for digest. Refusals are
 * checked by their returnCode, and a package belonging to another developer is refused with 403.
 */
#include <gtest/gtest.h>
#include <json/json.h>
#include <unzip.h>

#include <map>
#include <sstream>

#include "tests/integration/vendor_sim/sim_client.h"

namespace devbench::sim_test {
namespace {

// Entry name -> bytes, in archive order.
std::vector<std::pair<std::string, std::string>> ReadZip(const std::filesystem::path& path) {
  // Returns an empty list if the archive cannot be opened; each entry is read in one call sized by
  // its uncompressed size, and a failed read leaves that entry's bytes empty.
  std::vector<std::pair<std::string, std::string>> entries;
  unzFile zip = unzOpen64(path.c_str());
  if (zip == nullptr) return entries;
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    char name[512];
    unz_file_info64 info{};
    unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0);
    std::string bytes(info.uncompressed_size, '\0');
    unzOpenCurrentFile(zip);
    const int read = unzReadCurrentFile(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
    unzCloseCurrentFile(zip);
    bytes.resize(read < 0 ? 0 : static_cast<std::size_t>(read));
    entries.emplace_back(name, std::move(bytes));
  }
  unzClose(zip);
  return entries;
}

class VendorSimOfflineTest : public VendorSimTest {
 protected:
  CurlResult Info(const std::string& query) const {
    // -c stores the answer's cookies in the fixture's jar; the test checks the Set-Cookie header
    // itself.
    return Curl({"-c", cookie_jar_.string(), sim_->Http("/sdk/getOfflineSetupInfo.do?" + query)});
  }
};

TEST_F(VendorSimOfflineTest, PackageHoldsTheManifestAndEveryFileWithTheAnnouncedDigest) {
  const std::string token = SignIn();
  const CurlResult info = Info("accessToken=" + token + "&sdkVersion=2.0.0.0");
  const Json::Value answer = info.Json();
  ASSERT_EQ(answer["returnCode"].asInt(), 0) << info.body;
  EXPECT_NE(info.Header("Set-Cookie").find("JSESSIONID="), std::string::npos);
  const std::string uri = answer["data"]["uri"].asString();
  EXPECT_EQ(uri, sim_->Http("/packages/2.0.0.1/0000000100000002/Kavrin SDK 2.0.0.1.zip"));

  const CurlResult package = Download(uri, token);
  ASSERT_EQ(package.status, 200);
  EXPECT_EQ(Md5Hex(package.body), answer["data"]["hash"].asString());
  EXPECT_EQ(package.body.size(), answer["data"]["size"].asUInt64());

  // The package is read back from curl-body in the state directory, where the preceding Download
  // left it.
  const auto entries = ReadZip(sim_->state_dir() / "curl-body");
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.front().first, "all_file_json.json");
  Json::Value zipped_manifest;
  std::istringstream manifest_text(entries.front().second);
  ASSERT_TRUE(
      Json::parseFromStream(Json::CharReaderBuilder(), manifest_text, &zipped_manifest, nullptr));
  EXPECT_EQ(zipped_manifest, CheckUpdate(token, "2.0.0.0").Json()["data"]);

  // Every entry after the manifest, keyed by its name within the archive.
  std::map<std::string, std::string> packed(entries.begin() + 1, entries.end());
  std::size_t listed = 0;
  for (const char* part : {"common", "private"}) {
    for (const Json::Value& file : zipped_manifest[part]["files"]) {
      const std::string path = file["path"].asString();
      // An empty path means the file sits at the package root, with no leading slash.
      const std::string name = (path.empty() ? "" : path + "/") + file["name"].asString();
      ASSERT_EQ(packed.count(name), 1u) << name;
      EXPECT_EQ(Md5Hex(packed[name]), file["hash"].asString()) << name;
      ++listed;
    }
  }
  // Every manifest name was found, so equal counts mean the package holds no file outside the
  // manifest.
  EXPECT_EQ(listed, packed.size());
}

struct InfoCase {
  const char* name;
  const char* query;  // "%TOKEN%" becomes a valid token
  int return_code;
};

const InfoCase kInfoCases[] = {
    {"UnknownToken", "accessToken=nope&sdkVersion=2.0.0.0", 3},
    {"NoVersion", "accessToken=%TOKEN%", 1},
    {"UnknownLine", "accessToken=%TOKEN%&sdkVersion=9.0.0.0", 2},
};

class VendorSimOfflineInfoTest : public VendorSimOfflineTest,
                                 public ::testing::WithParamInterface<InfoCase> {};

TEST_P(VendorSimOfflineInfoTest, RefusesWithReturnCode) {
  std::string query = GetParam().query;
  if (const std::size_t at = query.find("%TOKEN%"); at != std::string::npos) {
    // 7 is the length of "%TOKEN%"; the marker is swapped for a fresh token so that only the
    // version part is wrong.
    query.replace(at, 7, SignIn());
  }
  const Json::Value answer = Info(query).Json();
  EXPECT_EQ(answer["returnCode"].asInt(), GetParam().return_code);
  EXPECT_FALSE(answer.isMember("data"));
}

INSTANTIATE_TEST_SUITE_P(Refusals, VendorSimOfflineInfoTest, ::testing::ValuesIn(kInfoCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VendorSimOfflineTest, PackageOfAnotherDeveloperIsRefused) {
  // The trial account's token asks for a package whose path carries another developer's ID.
  const std::string token = SignIn(kTrial);
  const CurlResult result =
      Download(sim_->Http("/packages/2.0.0.1/0000000100000002/Kavrin SDK 2.0.0.1.zip"), token);
  EXPECT_EQ(result.status, 403);
}

}  // namespace
}  // namespace devbench::sim_test
