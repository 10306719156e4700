/*
 * Drives the simulator's update routes as the client does. A test signs in, asks getUpdateJson.do
 * for a manifest, sends the manifest back to getDownloadInfoList.do for addresses, then downloads
 * each file and compares its MD5 with the manifest digest. Other tests pin what the two demo
 * builds contain, the return codes of refusals, how the address route treats repeated and unknown
 * digests, the need for the check's session cookie under --require-cookie, and which file paths
 * the download route serves to which token. FilesOf and DiffFor turn a manifest into a
 * path-to-digest map and into the address route's request body.
 */
#include <gtest/gtest.h>

#include <map>

#include "tests/integration/vendor_sim/sim_client.h"

namespace devbench::sim_test {
namespace {

// "path/name" (or "name" at the root) -> digest, for both parts of a manifest.
std::map<std::string, std::string> FilesOf(const Json::Value& manifest) {
  // Both parts share one map, so a private file with the same path and name as a common one
  // overwrites it.
  std::map<std::string, std::string> files;
  for (const char* part : {"common", "private"}) {
    for (const Json::Value& file : manifest[part]["files"]) {
      const std::string path = file["path"].asString();
      // {"path":"lib","name":"a.dll"} becomes "lib/a.dll", while an empty path leaves just the
      // name, as with "readme.txt".
      files[(path.empty() ? "" : path + "/") + file["name"].asString()] = file["hash"].asString();
    }
  }
  return files;
}

// Echoes the version and the full file list of both parts, so the address route is asked for every
// file the manifest names.
Json::Value DiffFor(const std::string& token, const Json::Value& manifest) {
  Json::Value diff(Json::objectValue);
  diff["accessToken"] = token;
  diff["data"]["sdkVersion"] = manifest["sdkVersion"];
  for (const char* part : {"common", "private"}) {
    diff["data"][part]["version"] = manifest[part]["version"];
    diff["data"][part]["files"] = manifest[part]["files"];
  }
  return diff;
}

TEST_F(VendorSimTest, CheckOffersNewestBuildOfTheLineAndEveryDigestMatchesItsDownload) {
  const std::string token = SignIn();
  const CurlResult check = CheckUpdate(token, "2.0.0.0");
  ASSERT_EQ(check.status, 200);
  EXPECT_NE(check.Header("Set-Cookie").find("JSESSIONID="), std::string::npos);
  const Json::Value answer = check.Json();
  EXPECT_EQ(answer["returnCode"].asInt(), 0);
  const Json::Value& manifest = answer["data"];
  EXPECT_EQ(manifest["sdkVersion"].asString(), "2.0.0.1");
  EXPECT_EQ(manifest["developerId"].asString(), "0000000100000002");
  EXPECT_FALSE(manifest["changelog"].asString().empty());
  EXPECT_EQ(manifest["common"]["version"].asString(), "2.0.0.1");
  EXPECT_EQ(manifest["private"]["version"].asString(), "2.0.0.1");

  const CurlResult addresses =
      PostJsonData(sim_->Https("/sdk/getDownloadInfoList.do"), DiffFor(token, manifest));
  const Json::Value address_answer = addresses.Json();
  ASSERT_EQ(address_answer["returnCode"].asInt(), 0) << addresses.body;
  // The address answer identifies files by digest, not by path, so addresses are looked up by the
  // manifest's hashes.
  std::map<std::string, std::string> uri_by_hash;
  for (const Json::Value& entry : address_answer["data"]["files"]) {
    uri_by_hash[entry["hash"].asString()] = entry["uri"].asString();
  }
  const auto files = FilesOf(manifest);
  ASSERT_EQ(files.size(), 15u);
  for (const auto& [path, hash] : files) {
    ASSERT_EQ(uri_by_hash.count(hash), 1u) << path;
    // rfind(prefix, 0) == 0 is a prefix test: each address must point into that build's file tree.
    EXPECT_EQ(uri_by_hash[hash].rfind(sim_->Https("/files/2.0.0.1/"), 0), 0u) << uri_by_hash[hash];
    const CurlResult file = Download(uri_by_hash[hash], token);
    EXPECT_EQ(file.status, 200) << path;
    EXPECT_EQ(Md5Hex(file.body), hash) << path;
  }
}

TEST_F(VendorSimTest, ManifestMarksTheFilesToRunAfterInstalling) {
  const Json::Value manifest = CheckUpdate(SignIn(), "2.0.0.0").Json()["data"];
  std::map<std::string, std::string> op;
  for (const Json::Value& file : manifest["common"]["files"]) {
    // Only common files are checked. A file counts when it has an "op" member; "1" is just a
    // marker so the map compares as a whole.
    if (file.isMember("op")) op[file["path"].asString() + "/" + file["name"].asString()] = "1";
  }
  EXPECT_EQ(op, (std::map<std::string, std::string>{{"bin/register_sdk.exe", "1"},
                                                    {"tool/devbench/setup.exe", "1"}}));
}

// The client tests rely on these differences between the two demo builds.
TEST_F(VendorSimTest, DemoBuildsChangeMoveAddAndDropFiles) {
  const std::string token = SignIn();
  const auto newer = FilesOf(CheckUpdate(token, "2.0.0.0").Json()["data"]);
  // After this, the same check request is answered with the older build, so both manifests come
  // from one sign-in.
  SetSettings(R"({"offer_version": "2.0.0.0"})");
  const Json::Value older_manifest = CheckUpdate(token, "2.0.0.0").Json()["data"];
  EXPECT_EQ(older_manifest["sdkVersion"].asString(), "2.0.0.0");
  const auto older = FilesOf(older_manifest);

  // Unchanged readme, three changed files, one file only in each build, and the guide moved into
  // docs/manual with the same digest.
  EXPECT_EQ(older.at("readme.txt"), newer.at("readme.txt"));
  EXPECT_NE(older.at("tool/devbench/devbench.exe"), newer.at("tool/devbench/devbench.exe"));
  EXPECT_NE(older.at("lib/kavrin_core.dll"), newer.at("lib/kavrin_core.dll"));
  EXPECT_NE(older.at("license/developer.lic"), newer.at("license/developer.lic"));
  EXPECT_EQ(newer.count("lib/legacy_shim.dll"), 0u);
  EXPECT_EQ(older.count("lib/kavrin_net.dll"), 0u);
  EXPECT_EQ(older.at("docs/api guide.txt"), newer.at("docs/manual/api guide.txt"));
  EXPECT_EQ(newer.count("docs/api guide.txt"), 0u);
}

TEST_F(VendorSimTest, TrialDeveloperGetsTheTrialIdentifierAndPrivateTree) {
  const Json::Value manifest = CheckUpdate(SignIn(kTrial), "2.0.0.0").Json()["data"];
  // The trial account must get its own identifier and a private tree holding only trial.lic.
  EXPECT_EQ(manifest["developerId"].asString(), "0300000000000009");
  ASSERT_EQ(manifest["private"]["files"].size(), 1u);
  EXPECT_EQ(manifest["private"]["files"][0]["name"].asString(), "trial.lic");
}

struct CheckCase {
  const char* name;
  const char* body;  // sent as is; "%TOKEN%" is replaced by a valid token
  int return_code;
};

const CheckCase kCheckCases[] = {
    {"NoJsonData", "data=2.0.0.0", 1},
    {"JsonDataNotJson", "jsonData=%7Bbroken", 1},
    {"UnknownToken", "jsonData=%7B%22accessToken%22%3A%22x%22%2C%22data%22%3A%222.0.0.0%22%7D", 3},
    {"UnknownLine", "jsonData=%7B%22accessToken%22%3A%22%TOKEN%%22%2C%22data%22%3A%229.0.0.0%22%7D",
     2},
};

class VendorSimUpdateCheckAnswerTest : public VendorSimTest,
                                       public ::testing::WithParamInterface<CheckCase> {};

TEST_P(VendorSimUpdateCheckAnswerTest, RefusesWithReturnCodeAndMessage) {
  std::string body = GetParam().body;
  if (const std::size_t at = body.find("%TOKEN%"); at != std::string::npos) {
    // 7 is the length of "%TOKEN%"; only its first occurrence is replaced.
    body.replace(at, 7, SignIn());
  }
  // --data sends the body unchanged and without the cookie jar, so the malformed forms reach the
  // route exactly as written.
  const CurlResult result = Curl({"--data", body, sim_->Https("/sdk/getUpdateJson.do")});
  const Json::Value answer = result.Json();
  EXPECT_EQ(answer["returnCode"].asInt(), GetParam().return_code) << result.body;
  EXPECT_FALSE(answer["returnMsg"].asString().empty());
  // A refusal carries a code and message but no data member.
  EXPECT_FALSE(answer.isMember("data"));
}

INSTANTIATE_TEST_SUITE_P(Refusals, VendorSimUpdateCheckAnswerTest, ::testing::ValuesIn(kCheckCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VendorSimTest, DownloadInfoAnswersEachKnownDigestOnce) {
  const std::string token = SignIn();
  const Json::Value manifest = CheckUpdate(token, "2.0.0.0").Json()["data"];
  Json::Value diff = DiffFor(token, manifest);
  // The common list becomes [first, first, first with an all-zero digest] and the private list is
  // cleared, so the one expected entry shows that repeats collapse and unknown digests are
  // dropped.
  Json::Value& files = diff["data"]["common"]["files"];
  const Json::Value first = files[0];
  files = Json::Value(Json::arrayValue);
  files.append(first);
  files.append(first);  // the same digest twice
  Json::Value unknown = first;
  unknown["hash"] = "00000000000000000000000000000000";
  files.append(unknown);
  diff["data"]["private"]["files"] = Json::Value();

  const Json::Value answer = PostJsonData(sim_->Https("/sdk/getDownloadInfoList.do"), diff).Json();
  ASSERT_EQ(answer["returnCode"].asInt(), 0);
  ASSERT_EQ(answer["data"]["files"].size(), 1u);
  EXPECT_EQ(answer["data"]["files"][0]["hash"], first["hash"]);
}

TEST_F(VendorSimTest, DownloadInfoForAnUnknownVersionFails) {
  const std::string token = SignIn();
  Json::Value diff(Json::objectValue);
  diff["accessToken"] = token;
  diff["data"]["sdkVersion"] = "7.7.7.7";
  // An unknown sdkVersion gets 2, the code the update check gives for an unknown line.
  EXPECT_EQ(PostJsonData(sim_->Https("/sdk/getDownloadInfoList.do"), diff).Json()["returnCode"], 2);
}

class VendorSimSessionCookieTest : public VendorSimTest {
 protected:
  // The simulator then demands the session cookie set by the update check.
  std::vector<std::string> SimArgs() const override { return {"--require-cookie"}; }
};

TEST_F(VendorSimSessionCookieTest, LaterRequestsNeedTheCookieOfTheCheck) {
  const std::string token = SignIn();
  const Json::Value manifest = CheckUpdate(token, "2.0.0.0").Json()["data"];
  const Json::Value diff = DiffFor(token, manifest);
  const std::string uri = sim_->Https("/files/2.0.0.1/common/readme.txt");

  const CurlResult with_cookie = PostJsonData(sim_->Https("/sdk/getDownloadInfoList.do"), diff);
  EXPECT_EQ(with_cookie.Json()["returnCode"].asInt(), 0);
  EXPECT_EQ(Download(uri, token).status, 200);

  // With the jar file gone, -b names a missing file, so curl sends no cookie: the address route
  // answers 4 and the download 403.
  std::filesystem::remove(cookie_jar_);
  const CurlResult without = PostJsonData(sim_->Https("/sdk/getDownloadInfoList.do"), diff);
  EXPECT_EQ(without.Json()["returnCode"].asInt(), 4);
  EXPECT_EQ(Download(uri, token).status, 403);
}

struct FileCase {
  const char* name;
  const char* path;  // below the server root, unescaped
  bool with_token;
  long status;
};

// Paths are unescaped and Download escapes them. A private tree is served only to the token of the
// developer whose identifier names it.
const FileCase kFileCases[] = {
    {"Common", "/files/2.0.0.1/common/readme.txt", true, 200},
    {"BlankInName", "/files/2.0.0.1/common/docs/manual/api guide.txt", true, 200},
    {"NonAsciiName", "/files/2.0.0.1/common/docs/\xe8\xaf\xb4\xe6\x98\x8e.txt", true, 200},
    {"OwnPrivate", "/files/2.0.0.1/private/0000000100000002/license/developer.lic", true, 200},
    {"OtherDevelopersPrivate", "/files/2.0.0.1/private/0300000000000009/license/trial.lic", true,
     403},
    {"MissingFile", "/files/2.0.0.1/common/nothing.dll", true, 404},
    {"UnknownVersion", "/files/9.9.9.9/common/readme.txt", true, 404},
    {"NoToken", "/files/2.0.0.1/common/readme.txt", false, 401},
};

class VendorSimFileDownloadTest : public VendorSimTest,
                                  public ::testing::WithParamInterface<FileCase> {};

TEST_P(VendorSimFileDownloadTest, AnswersByPathAndToken) {
  // "none" stands in for the token so the query keeps its form, and the route must answer 401.
  const std::string token = GetParam().with_token ? SignIn() : std::string("none");
  const CurlResult result = Download(sim_->Https(GetParam().path), token);
  // Curl runs without --fail, so HTTP errors still end with exit code 0.
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.status, GetParam().status) << result.body;
}

INSTANTIATE_TEST_SUITE_P(Paths, VendorSimFileDownloadTest, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VendorSimTest, FileDownloadRefusesDotDotSegments) {
  const std::string token = SignIn();
  const CurlResult result =
      Curl({"--path-as-is",
            sim_->Http("/files/2.0.0.1/common/../../../catalog.json?accessToken=" + token)});
  EXPECT_EQ(result.status, 404);
  EXPECT_EQ(result.body.find("versions"), std::string::npos);
}

}  // namespace
}  // namespace devbench::sim_test
