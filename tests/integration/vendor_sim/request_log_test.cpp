/*
 * Tests the simulator's JSON request log, one line per request. It checks that header lines keep
 * their exact bytes and order and that the target and query are raw while path is decoded. A body
 * is logged as text up to 1 MiB, or as base64 when it is not UTF-8. Each line also records range,
 * status, sent_bytes and the time and finished timestamps. A stalled answer is logged before it
 * ends, unknown paths get an empty route, and stopping removes the ports file but keeps
 * requests.jsonl.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/integration/vendor_sim/sim_client.h"

namespace devbench::sim_test {
namespace {

std::vector<std::string> HeaderLines(const Json::Value& line) {
  std::vector<std::string> headers;
  for (const Json::Value& header : line["headers"]) headers.push_back(header.asString());
  return headers;
}

// rfind with position 0 is a case-sensitive prefix test.
bool HasExpectLine(const std::vector<std::string>& headers) {
  return std::any_of(headers.begin(), headers.end(),
                     [](const std::string& h) { return h.rfind("Expect:", 0) == 0; });
}

TEST_F(VendorSimTest, HeaderLinesAreLoggedByteForByteInOrder) {
  SignIn();
  const std::vector<Json::Value> log = sim_->Log();
  ASSERT_EQ(log.size(), 1u);
  const std::vector<std::string> headers = HeaderLines(log[0]);
  const auto auth =
      std::find(headers.begin(), headers.end(), std::string("Authorization:Basic ") + kClientId);
  ASSERT_NE(auth, headers.end());
  // curl's own lines keep their blank after the colon; nothing is normalised either way.
  ASSERT_GE(headers.end() - auth, 3);
  // 68 is the length of the form body checked below: 19 + 1 + 9 + 18 + 1 + 9 + 11.
  EXPECT_EQ(auth[1], "Content-Length: 68");
  EXPECT_EQ(auth[2], "Content-Type: application/x-www-form-urlencoded");
  EXPECT_EQ(log[0]["method"].asString(), "POST");
  EXPECT_EQ(log[0]["path"].asString(), "/oauth/token");
  EXPECT_EQ(log[0]["route"].asString(), "token");
  EXPECT_EQ(log[0]["status"].asInt(), 200);
  EXPECT_EQ(log[0]["body"].asString(),
            "grant_type=password&username=dev1%40example.com&password=Passw0rd%21");
}

TEST_F(VendorSimTest, LogKeepsContentTypeWithoutBlankAndTheRawQuery) {
  const std::string token = SignIn();
  Download(sim_->Https("/files/2.0.0.1/common/docs/manual/api guide.txt"), token,
           {"-H", "Content-type:application/x-www-form-urlencoded"});
  const Json::Value line = sim_->Log().back();
  const std::vector<std::string> headers = HeaderLines(line);
  EXPECT_NE(
      std::find(headers.begin(), headers.end(), "Content-type:application/x-www-form-urlencoded"),
      headers.end());
  EXPECT_EQ(line["method"].asString(), "GET");
  EXPECT_EQ(line["path"].asString(), "/files/2.0.0.1/common/docs/manual/api guide.txt");
  // target keeps the %20 escape and the query string, while path holds the decoded space.
  EXPECT_EQ(line["target"].asString(),
            "/files/2.0.0.1/common/docs/manual/api%20guide.txt?accessToken=" + token);
  EXPECT_EQ(line["query"].asString(), "accessToken=" + token);
}

struct ExpectCase {
  const char* name;
  std::size_t body_size;
  bool suppress_expect;  // send an empty "Expect:", which makes curl leave the header out
  bool expect_line;
};

// The curl here asks for "100-continue" only above 1 MiB; the log shows what went on the wire.
const ExpectCase kExpectCases[] = {
    {"Body1024", 1024, false, false},
    {"Body1025", 1025, false, false},
    {"BodyAboveOneMebibyte", (1u << 20) + 1, false, true},
    {"BodyAboveOneMebibyteSuppressed", (1u << 20) + 1, true, false},
};

class VendorSimExpectHeaderTest : public VendorSimTest,
                                  public ::testing::WithParamInterface<ExpectCase> {};

TEST_P(VendorSimExpectHeaderTest, LogShowsWhetherTheClientSentExpect) {
  const ExpectCase& c = GetParam();
  const std::filesystem::path body_file = sim_->state_dir() / "body.txt";
  // The "jsonData=" prefix is 9 bytes, so the padding makes the body exactly body_size; body_size
  // must be at least 9.
  const std::string body = "jsonData=" + std::string(c.body_size - 9, 'a');
  std::ofstream(body_file, std::ios::binary) << body;
  std::vector<std::string> args{"--data-binary", "@" + body_file.string()};
  // An empty "Expect:" header makes curl leave the header out even above 1 MiB.
  if (c.suppress_expect) args.insert(args.end(), {"-H", "Expect:"});
  args.push_back(sim_->Https("/sdk/getUpdateJson.do"));
  const CurlResult result = Curl(args);
  EXPECT_EQ(result.Json()["returnCode"].asInt(), 1);  // answered after the whole body arrived
  const Json::Value line = sim_->Log().back();
  EXPECT_EQ(HasExpectLine(HeaderLines(line)), c.expect_line);
  EXPECT_EQ(line["body_size"].asUInt64(), c.body_size);
  // The logged text is cut at 1 MiB: for 1 MiB + 1 bytes, the last byte is missing while body_size
  // still counts it.
  EXPECT_EQ(line["body"].asString(), body.substr(0, 1u << 20));
}

INSTANTIATE_TEST_SUITE_P(Sizes, VendorSimExpectHeaderTest, ::testing::ValuesIn(kExpectCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VendorSimTest, BodyThatIsNotUtf8IsLoggedAsBase64) {
  std::filesystem::path raw = sim_->state_dir() / "raw.bin";
  // 0xff 0xfe is not valid UTF-8, so the body goes to body_base64; these four bytes encode to
  // "//4AAQ==".
  std::ofstream(raw, std::ios::binary) << std::string("\xff\xfe\x00\x01", 4);
  Curl({"--data-binary", "@" + raw.string(), sim_->Http("/oauth/token")});
  const Json::Value line = sim_->Log().back();
  EXPECT_FALSE(line.isMember("body"));
  EXPECT_EQ(line["body_base64"].asString(), "//4AAQ==");
}

struct SentCase {
  const char* name;
  const char* range;  // "" sends none
  const char* rule;   // a fault rule as JSON, or null
  int status;
  std::uint64_t sent_bytes;
};

// readme.txt has 27 bytes; "range not satisfiable\n" 22.
const SentCase kSentCases[] = {
    {"WholeFile", "", nullptr, 200, 27},
    {"Range", "bytes=5-", nullptr, 206, 22},
    {"TruncatedRange", "bytes=5-", R"({"route":"files","fault":"truncate","bytes":3})", 206, 3},
    {"DroppedWholeFile", "", R"({"route":"files","fault":"drop","bytes":10})", 200, 10},
    {"Unsatisfiable", "bytes=99-", nullptr, 416, 22},
};

class VendorSimSentBytesTest : public VendorSimTest,
                               public ::testing::WithParamInterface<SentCase> {};

TEST_P(VendorSimSentBytesTest, LogHasTheRangeTheStatusAndTheBodyBytesSent) {
  const SentCase& c = GetParam();
  const std::string token = SignIn();
  if (c.rule != nullptr) SetFaults(std::string(R"({"faults":[)") + c.rule + "]}");
  std::vector<std::string> extra;
  // An empty range string means no Range header is sent.
  if (*c.range != '\0') extra = {"-H", std::string("Range: ") + c.range};
  Download(sim_->Https("/files/2.0.0.1/common/readme.txt"), token, extra);
  const Json::Value line = sim_->FinishedLog().back();
  EXPECT_EQ(line["route"].asString(), "files");
  if (*c.range == '\0') {
    // Without a header, range is logged as null rather than as an empty string.
    EXPECT_TRUE(line["range"].isNull());
  } else {
    EXPECT_EQ(line["range"].asString(), c.range);
  }
  EXPECT_EQ(line["status"].asInt(), c.status);
  // sent_bytes counts body bytes only: 3 for the truncated slice, 10 for the drop, 22 for the 416
  // text.
  EXPECT_EQ(line["sent_bytes"].asUInt64(), c.sent_bytes);
  EXPECT_GE(line["finished"].asInt64(), line["time"].asInt64());
}

INSTANTIATE_TEST_SUITE_P(Answers, VendorSimSentBytesTest, ::testing::ValuesIn(kSentCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VendorSimTest, LogLineOfAStalledAnswerIsThereBeforeItsEnd) {
  SetFaults(R"({"faults":[{"route":"developer_info","fault":"stall","ms":20000}]})");
  // The stall lasts 20 s but curl gives up after 1 s, so the answer has not ended when the log is
  // read.
  Curl({"--max-time", "1", sim_->Https("/developer/info.do")});
  const Json::Value line = sim_->Log().back();
  EXPECT_EQ(line["route"].asString(), "developer_info");
  // A line for an answer still in progress has no sent_bytes and no finished yet.
  EXPECT_TRUE(line["sent_bytes"].isNull());
  EXPECT_TRUE(line["finished"].isNull());
}

TEST_F(VendorSimTest, UnknownPathIsAnsweredAndLogged) {
  EXPECT_EQ(Curl({sim_->Http("/nothing/here")}).status, 404);
  // A path that matches no route is logged with an empty route and its 404 status.
  EXPECT_EQ(sim_->Log().back()["route"].asString(), "");
  EXPECT_EQ(sim_->Log().back()["status"].asInt(), 404);
}

TEST_F(VendorSimTest, StopsCleanlyOnSigtermAndRemovesThePortsFile) {
  SignIn();
  EXPECT_EQ(sim_->Stop(), 0);
  // The ports file is removed on a clean stop, while the request log stays for later reading.
  EXPECT_FALSE(std::filesystem::exists(sim_->state_dir() / "ports"));
  EXPECT_TRUE(std::filesystem::exists(sim_->state_dir() / "requests.jsonl"));
}

}  // namespace
}  // namespace devbench::sim_test
