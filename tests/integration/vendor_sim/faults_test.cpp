/*
 * Fault-injection tests for the simulator. Each table case installs one JSON fault rule through
 * SetFaults, sends the request for its Target with Send, and hands the answer and a Baseline to
 * its check function. The baseline is taken in SetUp from the same requests made before any fault
 * is set. The test then reads the simulator's request log and requires an entry naming the route
 * and the fault. Further tests cover rules that wear off after a count, rules narrowed by match,
 * refused rules, a scenario file reread when it changes, and faults given on the command line.
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include <fstream>
#include <sstream>

#include "tests/integration/vendor_sim/sim_client.h"

namespace devbench::sim_test {
namespace {

// Each kind of request Send can make; RouteName gives the name that fault rules and log entries
// use for it.
enum class Target { kToken, kDeveloperInfo, kUpdateCheck, kDownloadInfo, kOfflineInfo, kFile };

// The returned names must equal the route field the simulator logs, since the parameterized test
// compares them with each log line.
const char* RouteName(Target target) {
  switch (target) {
    case Target::kToken:
      return "token";
    case Target::kDeveloperInfo:
      return "developer_info";
    case Target::kUpdateCheck:
      return "update_check";
    case Target::kDownloadInfo:
      return "download_info";
    case Target::kOfflineInfo:
      return "offline_info";
    case Target::kFile:
      return "files";
  }
  // Reached only for a value outside the enumerators; the empty name matches no logged route.
  return "";
}

// What the checks compare with: the answers the same requests get without a fault.
struct Baseline {
  // Digest of readme.txt as listed in the unfaulted manifest; checks compare manifest digests and
  // downloaded bodies against it.
  std::string readme_hash;
  std::string header_hash;  // include/kavrin.h
  // Digest of the offline package, read from the offline setup info before any fault is set.
  std::string package_hash;
  // Plain-http base address of the simulator, used to check that a redirect from the https route
  // lands on the other scheme.
  std::string http_base;
};

// One fault scenario: the rule to install, which request to send, extra curl arguments, and the
// check to run on the answer.
struct FaultCase {
  const char* name;
  const char* rule;  // one fault rule as JSON
  Target target;
  // Used by Send only for the token, developer-info, offline-info and file targets; update-check
  // and download-info requests drop them.
  std::vector<std::string> curl_args;
  // A plain function pointer, so only lambdas without captures fit here.
  void (*check)(const CurlResult& result, const Baseline& baseline);
};

// Looks in the common part first, then the private part, and returns the first digest whose file
// name matches exactly; an empty string means no such file.
std::string HashOf(const Json::Value& manifest, const std::string& name) {
  for (const char* part : {"common", "private"}) {
    for (const Json::Value& file : manifest[part]["files"]) {
      if (file["name"].asString() == name) return file["hash"].asString();
    }
  }
  return {};
}

// True when any entry in the answer's data.files list carries the digest.
bool ListsHash(const Json::Value& answer, const std::string& hash) {
  for (const Json::Value& entry : answer["data"]["files"]) {
    if (entry["hash"].asString() == hash) return true;
  }
  return false;
}

// Each rule's route must select the request its target sends, or the fault never fires and both
// the check and the log test fail.
const FaultCase kFaultCases[] = {
    {"StatusKeepsTheJsonAnswer",
     R"({"route":"update_check","fault":"status","status":500})",
     Target::kUpdateCheck,
     {},
     [](const CurlResult& r, const Baseline&) {
       EXPECT_EQ(r.status, 500);
       // A status fault changes only the HTTP status on this JSON route; the body is still the
       // normal answer with returnCode 0.
       EXPECT_EQ(r.Json()["returnCode"].asInt(), 0);
     }},
    {"StatusOnDownload",
     R"({"route":"files","fault":"status","status":404})",
     Target::kFile,
     {},
     [](const CurlResult& r, const Baseline&) {
       EXPECT_EQ(r.status, 404);
       // On the file route the status fault replaces the body with a short text line.
       EXPECT_EQ(r.body, "simulated status 404\n");
     }},
    {"Body",
     R"({"route":"update_check","fault":"body","body":"{\"returnCode\":5,\"returnMsg\":\"busy\"}"})",
     Target::kUpdateCheck,
     {},
     [](const CurlResult& r, const Baseline&) {
       // The body fault sends the given text verbatim in place of the real answer.
       EXPECT_EQ(r.body, R"({"returnCode":5,"returnMsg":"busy"})");
     }},
    {"NotJson",
     R"({"route":"token","fault":"not_json"})",
     Target::kToken,
     {},
     [](const CurlResult& r, const Baseline&) {
       EXPECT_EQ(r.status, 200);
       EXPECT_FALSE(r.body.empty());
       // A nonempty body that does not parse; the check expects Json() to give null for it.
       EXPECT_TRUE(r.Json().isNull());
     }},
    {"Truncate",
     R"({"route":"files","fault":"truncate","bytes":5})",
     Target::kFile,
     {},
     [](const CurlResult& r, const Baseline&) {
       EXPECT_EQ(r.exit_code, 18);  // partial file
       EXPECT_EQ(r.body.size(), 5u);
     }},
    {"Drop",
     R"({"route":"update_check","fault":"drop","bytes":10})",
     Target::kUpdateCheck,
     {},
     [](const CurlResult& r, const Baseline&) {
       EXPECT_EQ(r.exit_code, 56);  // receive failure: connection reset
       // At most the first 10 bytes are sent before the reset.
       EXPECT_LE(r.body.size(), 10u);
     }},
    {"StallOutlastsTheClient",
     R"({"route":"developer_info","fault":"stall","ms":20000})",
     Target::kDeveloperInfo,
     {"--max-time", "1"},
     [](const CurlResult& r, const Baseline&) {
       EXPECT_EQ(r.exit_code, 28);  // the client gave up waiting
       EXPECT_EQ(r.status, 200);    // the head had arrived
       EXPECT_TRUE(r.body.empty());
     }},
    {"RedirectToTheOtherScheme",
     R"({"route":"files","fault":"redirect"})",
     Target::kFile,
     {},
     [](const CurlResult& r, const Baseline& b) {
       EXPECT_EQ(r.status, 302);
       // rfind with position 0 is a prefix test: Location must start with the plain-http base
       // followed by /__sim/redirected/files/.
       EXPECT_EQ(r.Header("Location").rfind(b.http_base + "/__sim/redirected/files/", 0), 0u)
           << r.Header("Location");
     }},
    {"RedirectFollowed",
     R"({"route":"files","fault":"redirect"})",
     Target::kFile,
     {"-L"},
     [](const CurlResult& r, const Baseline& b) {
       EXPECT_EQ(r.status, 200);
       // Following the redirect with -L yields the same readme bytes, so the digest equals the
       // baseline.
       EXPECT_EQ(Md5Hex(r.body), b.readme_hash);
     }},
    {"RedirectToGivenAddress",
     R"({"route":"token","fault":"redirect","status":307,"location":"https://localhost:1/x"})",
     Target::kToken,
     {},
     [](const CurlResult& r, const Baseline&) {
       EXPECT_EQ(r.status, 307);
       // An explicit status and location replace the 302 and the generated address seen in the
       // plain redirect case.
       EXPECT_EQ(r.Header("Location"), "https://localhost:1/x");
     }},
    {"WrongDigestInManifest",
     R"({"route":"update_check","fault":"wrong_digest","match":"readme"})",
     Target::kUpdateCheck,
     {},
     [](const CurlResult& r, const Baseline& b) {
       // match limits the rule to the readme entry: its digest changes but stays a 32-character
       // value, and the header's digest is untouched.
       const Json::Value manifest = r.Json()["data"];
       EXPECT_NE(HashOf(manifest, "readme.txt"), b.readme_hash);
       EXPECT_EQ(HashOf(manifest, "readme.txt").size(), 32u);
       EXPECT_EQ(HashOf(manifest, "kavrin.h"), b.header_hash);
     }},
    {"WrongDigestOnDownload",
     R"({"route":"files","fault":"wrong_digest"})",
     Target::kFile,
     {},
     [](const CurlResult& r, const Baseline& b) {
       EXPECT_EQ(r.status, 200);
       // The download is still 27 bytes long, but its content no longer matches the listed digest.
       EXPECT_EQ(r.body.size(), 27u);
       EXPECT_NE(Md5Hex(r.body), b.readme_hash);
     }},
    {"WrongDigestOfPackage",
     R"({"route":"offline_info","fault":"wrong_digest"})",
     Target::kOfflineInfo,
     {},
     [](const CurlResult& r, const Baseline& b) {
       EXPECT_NE(r.Json()["data"]["hash"].asString(), b.package_hash);
     }},
    {"MissingAddress",
     R"({"route":"download_info","fault":"missing_address","match":"readme"})",
     Target::kDownloadInfo,
     {},
     [](const CurlResult& r, const Baseline& b) {
       // The answer still reports success; only the readme entry is left out of data.files, and
       // entries are told apart by digest.
       EXPECT_EQ(r.Json()["returnCode"].asInt(), 0);
       EXPECT_FALSE(ListsHash(r.Json(), b.readme_hash));
       EXPECT_TRUE(ListsHash(r.Json(), b.header_hash));
     }},
    {"MissingPackageAddress",
     R"({"route":"offline_info","fault":"missing_address"})",
     Target::kOfflineInfo,
     {},
     [](const CurlResult& r, const Baseline& b) {
       // The package entry loses its uri but keeps the same digest.
       EXPECT_FALSE(r.Json()["data"].isMember("uri"));
       EXPECT_EQ(r.Json()["data"]["hash"].asString(), b.package_hash);
     }},
    {"HugeBody",
     R"({"route":"update_check","fault":"huge_body","bytes":20000000})",
     Target::kUpdateCheck,
     {},
     [](const CurlResult& r, const Baseline&) {
       EXPECT_EQ(r.exit_code, 0);
       // The body is exactly 20,000,000 bytes and still parses with returnCode 0.
       EXPECT_EQ(r.body.size(), 20000000u);
       EXPECT_EQ(r.Json()["returnCode"].asInt(), 0);
     }},
    {"EndlessBody",
     R"({"route":"developer_info","fault":"endless"})",
     Target::kDeveloperInfo,
     // Bounded on our side: the answer itself never ends.
     {"--limit-rate", "64k", "--max-time", "1"},
     [](const CurlResult& r, const Baseline&) {
       EXPECT_EQ(r.exit_code, 28) << "still receiving when curl gave up";
       // The endless answer begins like a normal JSON answer whose returnMsg string keeps going.
       EXPECT_TRUE(r.body.starts_with(R"({"returnCode":0,"returnMsg":"xxx)"));
     }},
    {"DrippingBody",
     R"({"route":"files","fault":"drip","ms":400,"match":"readme"})",
     Target::kFile,
     {"--max-time", "1"},
     [](const CurlResult& r, const Baseline&) {
       EXPECT_EQ(r.exit_code, 28);
       // With one byte every 400 ms, a 1000 ms limit allows 1000 / 400 = 2.5 intervals, so at most
       // three bytes arrive before curl stops with exit code 28.
       EXPECT_LE(r.body.size(), 3u) << "a byte at a time";
     }},
    {"ExpiredTokenAtDeveloperInfo",
     R"({"route":"developer_info","fault":"expired_token"})",
     Target::kDeveloperInfo,
     {},
     [](const CurlResult& r, const Baseline&) {
       // The expired_token fault answers in each route's own way: a returnCode here, 3 on update
       // check, HTTP 401 on downloads, invalid_grant on the token route.
       EXPECT_EQ(r.Json()["returnCode"].asInt(), 0x33ffffff);
     }},
    {"ExpiredTokenAtUpdateCheck",
     R"({"route":"update_check","fault":"expired_token"})",
     Target::kUpdateCheck,
     {},
     [](const CurlResult& r, const Baseline&) { EXPECT_EQ(r.Json()["returnCode"].asInt(), 3); }},
    {"ExpiredTokenAtDownload",
     R"({"route":"files","fault":"expired_token"})",
     Target::kFile,
     {},
     [](const CurlResult& r, const Baseline&) { EXPECT_EQ(r.status, 401); }},
    {"RefusedPasswordGrant",
     R"({"route":"token","fault":"expired_token"})",
     Target::kToken,
     {},
     [](const CurlResult& r, const Baseline&) {
       // On the token route the same fault refuses even a correct password grant.
       EXPECT_EQ(r.Json()["error"].asString(), "invalid_grant");
     }},
    {"UnknownTokenAtDeveloperInfo",
     R"({"route":"developer_info","fault":"unknown_token"})",
     Target::kDeveloperInfo,
     {},
     [](const CurlResult& r, const Baseline&) {
       EXPECT_EQ(r.status, 401);
       // unknown_token gives the same 401 invalid_token answer as a made-up bearer.
       EXPECT_EQ(r.Json()["error"].asString(), "invalid_token");
     }},
    {"AccessDenied",
     R"({"route":"developer_info","fault":"access_denied"})",
     Target::kDeveloperInfo,
     {},
     [](const CurlResult& r, const Baseline&) {
       EXPECT_EQ(r.status, 403);
       EXPECT_EQ(r.Json()["error"].asString(), "access_denied");
     }},
    {"AnyRoute",
     R"({"route":"*","fault":"status","status":503})",
     Target::kOfflineInfo,
     {},
     [](const CurlResult& r, const Baseline&) { EXPECT_EQ(r.status, 503); }},
};

class VendorSimFaultTest : public VendorSimTest {
 protected:
  void SetUp() override {
    VendorSimTest::SetUp();
    // Stops here rather than send requests after a fatal failure in the base setup.
    if (HasFatalFailure()) return;
    token_ = SignIn();
    manifest_ = CheckUpdate(token_, "2.0.0.0").Json()["data"];
    baseline_.readme_hash = HashOf(manifest_, "readme.txt");
    baseline_.header_hash = HashOf(manifest_, "kavrin.h");
    baseline_.package_hash = Send(Target::kOfflineInfo, {}).Json()["data"]["hash"].asString();
    baseline_.http_base = sim_->Http("");
    // A missing readme would leave an empty digest, against which the not-equal checks would pass
    // without meaning anything, so the baseline must hold a 32-character digest.
    ASSERT_EQ(baseline_.readme_hash.size(), 32u);
  }

  // Builds the request for a target; extra arguments go before the URL, and for the update-check
  // and download-info targets they are dropped.
  CurlResult Send(Target target, std::vector<std::string> extra) {
    switch (target) {
      case Target::kToken:
        extra.insert(extra.end(), {"-H", std::string("Authorization:Basic ") + kClientId, "--data",
                                   std::string("grant_type=password&username=dev1%40example.com"
                                               "&password=") +
                                       kPassword,
                                   sim_->Https("/oauth/token")});
        return Curl(extra);
      case Target::kDeveloperInfo:
        extra.insert(extra.end(),
                     {"-H", "Authorization:Bearer " + token_, sim_->Https("/developer/info.do")});
        return Curl(extra);
      case Target::kUpdateCheck:
        return CheckUpdate(token_, "2.0.0.0");
      case Target::kDownloadInfo: {
        // Sends the baseline manifest back as data, so the answer lists download entries for the
        // files in it.
        Json::Value diff(Json::objectValue);
        diff["accessToken"] = token_;
        diff["data"] = manifest_;
        return PostJsonData(sim_->Https("/sdk/getDownloadInfoList.do"), diff);
      }
      case Target::kOfflineInfo:
        // Offline setup info is requested over plain http, with the token in the query string.
        extra.push_back(sim_->Http("/sdk/getOfflineSetupInfo.do?accessToken=" + token_ +
                                   "&sdkVersion=2.0.0.0"));
        return Curl(extra);
      case Target::kFile:
        return Download(sim_->Https("/files/2.0.0.1/common/readme.txt"), token_, extra);
    }
    // Reached only for a value outside the enumerators, and returns a default CurlResult.
    return {};
  }

  // Token from SetUp's sign-in, used by every Send.
  std::string token_;
  // The data part of the unfaulted update manifest, reused as the download-info request body.
  Json::Value manifest_;
  Baseline baseline_;
};

class VendorSimFaultCaseTest : public VendorSimFaultTest,
                               public ::testing::WithParamInterface<FaultCase> {};

TEST_P(VendorSimFaultCaseTest, ChangesTheAnswerAsDescribed) {
  const FaultCase& c = GetParam();
  // Wraps the single rule in a faults array; the rule text is inserted as is, so it must be one
  // JSON object.
  SetFaults(std::string("{\"faults\":[") + c.rule + "]}");
  const CurlResult result = Send(c.target, c.curl_args);
  c.check(result, baseline_);

  // Parses the rule text again only to learn its fault name for the log check.
  Json::Value rule;
  std::istringstream rule_text(c.rule);
  rule_text >> rule;
  bool logged = false;
  // One matching line anywhere in the log is enough; the route compared is the target's, so the
  // wildcard AnyRoute case must be logged under offline_info.
  for (const Json::Value& line : sim_->Log()) {
    logged = logged || (line["route"].asString() == RouteName(c.target) &&
                        line["fault"].asString() == rule["fault"].asString());
  }
  EXPECT_TRUE(logged) << "the request log names the fault";
}

INSTANTIATE_TEST_SUITE_P(Faults, VendorSimFaultCaseTest, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VendorSimFaultTest, FaultWithTimesWearsOff) {
  // times set to 1 applies the rule to one request only, so the second download succeeds.
  SetFaults(R"({"faults":[{"route":"files","fault":"status","status":500,"times":1}]})");
  EXPECT_EQ(Send(Target::kFile, {}).status, 500);
  EXPECT_EQ(Send(Target::kFile, {}).status, 200);
}

TEST_F(VendorSimFaultTest, MatchSelectsTheDownload) {
  // match selects the header download and leaves the readme download untouched.
  SetFaults(R"({"faults":[{"route":"files","fault":"status","status":404,"match":"kavrin"}]})");
  EXPECT_EQ(Send(Target::kFile, {}).status, 200);
  EXPECT_EQ(Download(sim_->Https("/files/2.0.0.1/common/include/kavrin.h"), token_).status, 404);
}

TEST_F(VendorSimFaultTest, ControlRouteRefusesBadRulesAndKeepsTheOldOnes) {
  SetFaults(R"({"faults":[{"route":"files","fault":"status","status":500}]})");
  // An unknown fault name is refused with 400, and the earlier rule stays in force until DELETE
  // clears the rules.
  const CurlResult refused =
      Curl({"--data-binary", R"({"faults":[{"route":"files","fault":"explode"}]})",
            sim_->Http("/__sim/faults")});
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(Send(Target::kFile, {}).status, 500);
  EXPECT_EQ(Curl({"-X", "DELETE", sim_->Http("/__sim/faults")}).status, 200);
  EXPECT_EQ(Send(Target::kFile, {}).status, 200);
}

class VendorSimScenarioFileTest : public VendorSimTest {
 protected:
  std::vector<std::string> SimArgs() const override {
    // The simulator is pointed at a file inside a temporary directory that the test rewrites while
    // it runs.
    return {"--faults", (scenario_dir_.path() / "scenario.json").string()};
  }
  void Write(const std::string& text) const {
    // The temporary stream is closed at the end of the statement, so the whole text is written
    // before the next request.
    std::ofstream(scenario_dir_.path() / "scenario.json", std::ios::trunc) << text;
  }
  TempDir scenario_dir_;
};

TEST_F(VendorSimScenarioFileTest, IsReadAgainWhenItChanges) {
  const std::string token = SignIn();
  const std::string readme = sim_->Https("/files/2.0.0.1/common/readme.txt");
  EXPECT_EQ(Download(readme, token).status, 200);
  // A scenario file can carry settings as well as faults; the new lifetime shows up on the next
  // sign-in.
  Write(R"({"faults":[{"route":"files","fault":"status","status":503}],
            "settings":{"expires_in":99}})");
  EXPECT_EQ(Download(readme, token).status, 503);
  SignIn();
  EXPECT_EQ(last_grant_["expires_in"].asInt64(), 99);
  // An empty faults list removes the rule again once the file is reread.
  Write(R"({"faults":[]})");
  EXPECT_EQ(Download(readme, token).status, 200);
}

class VendorSimFaultFlagTest : public VendorSimTest {
 protected:
  std::vector<std::string> SimArgs() const override {
    // Each flag holds one rule as colon-separated fields: route, fault, and for a status fault the
    // code.
    return {"--fault", "files:status:404", "--fault", "developer_info:access_denied"};
  }
};

// Rules from flags are in force for the first requests, with no call to the control route.
TEST_F(VendorSimFaultFlagTest, CommandLineFaultsApplyFromTheStart) {
  const std::string token = SignIn();
  EXPECT_EQ(Download(sim_->Https("/files/2.0.0.1/common/readme.txt"), token).status, 404);
  EXPECT_EQ(Curl({"-H", "Authorization:Bearer " + token, sim_->Https("/developer/info.do")}).status,
            403);
}

}  // namespace
}  // namespace devbench::sim_test
