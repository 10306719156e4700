/*
 * Tests the simulator's emulated link (latency, bandwidth cap and keep-alive) and the
 * /__sim/settings route that changes it at run time. Most checks read the simulator's JSON request
 * log. FileLines keeps only lines of the files route, whose time, finished, status and sent_bytes
 * fields show when each answer started and ended and how much went out. CurlMany runs one curl
 * process over several addresses so that parallel or reused connections can be observed. The
 * capped fixtures generate their own catalog before the simulator starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>

#include "tests/integration/vendor_sim/sim_client.h"

namespace devbench::sim_test {
namespace fs = std::filesystem;
namespace {

constexpr const char* kReadme = "/files/2.0.0.1/common/readme.txt";

// Keeps the log's order; the other routes, such as the sign-in's token line, are dropped.
std::vector<Json::Value> FileLines(const std::vector<Json::Value>& log) {
  std::vector<Json::Value> files;
  std::copy_if(log.begin(), log.end(), std::back_inserter(files),
               [](const Json::Value& line) { return line["route"].asString() == "files"; });
  return files;
}

// curl with several addresses in one run (Curl() is for one); returns its exit status.
int CurlMany(const SimProcess& sim, std::vector<std::string> args) {
  // args is taken by value so the curl program and CA option can be prepended; curl's output goes
  // to curl-many.txt in the state directory, which the keep-alive test reads back.
  args.insert(args.begin(), {"curl", "-sS", "--cacert", sim.ca_file().string()});
  return RunProgram(args, sim.state_dir() / "curl-many.txt");
}

// With a round trip of a second, sixteen parallel requests all arrive before the first is
// answered - unless the server takes them one at a time.
class VendorSimLatencyTest : public VendorSimTest {
 protected:
  std::vector<std::string> SimArgs() const override { return {"--latency-ms", "1000"}; }
};

TEST_F(VendorSimLatencyTest, ParallelRequestsWaitTogether) {
  const std::string token = SignIn();
  const std::string url = sim_->Https(kReadme) + "?accessToken=" + token;
  // --parallel-immediate asks curl to open new connections at once instead of waiting to reuse
  // one, so all sixteen requests are in flight together.
  std::vector<std::string> args{"--parallel", "--parallel-immediate", "--parallel-max", "16"};
  for (int i = 0; i < 16; ++i) {
    args.insert(args.end(),
                {"-o", (sim_->state_dir() / ("body" + std::to_string(i))).string(), url});
  }
  ASSERT_EQ(CurlMany(*sim_, args), 0);
  const std::vector<Json::Value> lines = FileLines(sim_->FinishedLog());
  ASSERT_EQ(lines.size(), 16u);
  std::int64_t last_arrival = 0;
  // Starts at the largest value so that the first std::min replaces it.
  std::int64_t first_end = INT64_MAX;
  for (const Json::Value& line : lines) {
    // Each request fetched the whole 27-byte readme.
    EXPECT_EQ(line["sent_bytes"].asUInt64(), 27u);
    // Each answer held back its first byte for the round trip.
    EXPECT_GE(line["finished"].asInt64() - line["time"].asInt64(), 1000);
    last_arrival = std::max(last_arrival, line["time"].asInt64());
    first_end = std::min(first_end, line["finished"].asInt64());
  }
  // Every arrival precedes every end; a server that handled requests one at a time would log the
  // second arrival after the first end, at least 1000 ms later.
  EXPECT_LT(last_arrival, first_end);
}

// The control routes steer the test and stay off the emulated link: with a ten-minute round
// trip they still answer at once.
TEST_F(VendorSimTest, ControlRoutesStayOffTheLink) {
  SetSettings(R"({"latency_ms":600000})");
  // --max-time 60 makes a delayed control route fail the test instead of hanging it for the
  // ten-minute round trip.
  const CurlResult settings = Curl({"--max-time", "60", sim_->Http("/__sim/settings")});
  EXPECT_EQ(settings.exit_code, 0);
  EXPECT_EQ(settings.Json()["latency_ms"].asInt(), 600000);
}

TEST_F(VendorSimTest, LatencyAndRateAreSettingsToo) {
  // 400000 kbit/s is 50 MB/s, far too fast to matter for a small token answer, so only the latency
  // shows.
  SetSettings(R"({"latency_ms":1000,"rate_kbps":400000})");
  const CurlResult settings = Curl({sim_->Http("/__sim/settings")});
  EXPECT_EQ(settings.Json()["latency_ms"].asInt(), 1000);
  EXPECT_EQ(settings.Json()["rate_kbps"].asInt(), 400000);
  const std::string token = SignIn();
  // The last finished line is the sign-in's, made after the settings took effect.
  const Json::Value line = sim_->FinishedLog().back();
  EXPECT_EQ(line["route"].asString(), "token");
  EXPECT_GE(line["finished"].asInt64() - line["time"].asInt64(), 1000);
  EXPECT_FALSE(token.empty());
}

struct BadSettingCase {
  const char* name;
  const char* json;
};

// Each case is refused for a different reason: a negative number, a number given as text, or range
// given as a number instead of a boolean.
const BadSettingCase kBadSettingCases[] = {
    {"NegativeLatency", R"({"latency_ms":-1})"},
    {"LatencyAsText", R"({"latency_ms":"10"})"},
    {"NegativeRate", R"({"rate_kbps":-5})"},
    {"RangeAsNumber", R"({"range":1})"},
};

class VendorSimBadSettingTest : public VendorSimTest,
                                public ::testing::WithParamInterface<BadSettingCase> {};

TEST_P(VendorSimBadSettingTest, IsRefusedAndChangesNothing) {
  const CurlResult refused =
      Curl({"--data-binary", GetParam().json, sim_->Http("/__sim/settings")});
  EXPECT_EQ(refused.status, 400);
  const Json::Value settings = Curl({sim_->Http("/__sim/settings")}).Json();
  // The fixture's simulator starts with latency 0, rate 0 and range on, so any partial application
  // of a refused body would show up here.
  EXPECT_EQ(settings["latency_ms"].asInt(), 0);
  EXPECT_EQ(settings["rate_kbps"].asInt(), 0);
  EXPECT_TRUE(settings["range"].asBool());
}

INSTANTIATE_TEST_SUITE_P(Settings, VendorSimBadSettingTest, ::testing::ValuesIn(kBadSettingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A generated catalog of four files of about 200 000 bytes, served under a bandwidth cap.
class VendorSimCappedTest : public VendorSimTest {
 protected:
  // The catalog must exist before the base SetUp starts the simulator with --catalog; a failed
  // ASSERT returns early, so the base SetUp is then skipped.
  void SetUp() override {
    ASSERT_EQ(RunProgram({DEVBENCH_VENDOR_SIM, "generate", "--files", "4", "--bytes", "800000",
                          "--out", catalog_.path().string()},
                         catalog_ / "output.txt"),
              0);
    VendorSimTest::SetUp();
  }
  std::vector<std::string> SimArgs() const override {
    // The rate comes from a virtual method so that a subclass can change the cap without repeating
    // the other arguments.
    return {"--catalog", catalog_.path().string(), "--rate-kbps", RateKbps()};
  }
  // 16000 kbit/s is 2 000 000 bytes/s, so the four files of 800 000 bytes in all take about 0.4 s.
  virtual std::string RateKbps() const { return "16000"; }  // 2 MB/s
  // The name has six digits only for i from 0 to 9; the tests use 0 to 3.
  static std::string Rel(int i) { return "data/d0000/f00000" + std::to_string(i) + ".bin"; }
  std::string Url(int i, const std::string& token) const {
    return sim_->Https("/files/2.0.0.0/common/" + Rel(i)) + "?accessToken=" + token;
  }
  std::string Catalogued(int i) const {
    // Expected bytes are read straight from the generated catalog on disk, not from the simulator.
    return test::ReadFileBytes(catalog_ / "versions/2.0.0.0/common" / Rel(i));
  }
  TempDir catalog_;
};

TEST_F(VendorSimCappedTest, ParallelCappedTransfersDeliverTheExactBytes) {
  const std::string token = SignIn();
  // The -H applies to all four addresses, so each answer is a 206 from offset 1000 to the end.
  std::vector<std::string> args{"--parallel", "--parallel-immediate", "-H", "Range: bytes=1000-"};
  for (int i = 0; i < 4; ++i) {
    args.insert(args.end(),
                {"-o", (sim_->state_dir() / ("part" + std::to_string(i))).string(), Url(i, token)});
  }
  ASSERT_EQ(CurlMany(*sim_, args), 0);
  std::uint64_t expected_sent = 0;
  for (int i = 0; i < 4; ++i) {
    const std::string expected = Catalogued(i);
    // Each file needs more than 1000 bytes, or substr(1000) would throw and the range would be
    // unsatisfiable.
    ASSERT_GT(expected.size(), 1000u);
    EXPECT_EQ(test::ReadFileBytes(sim_->state_dir() / ("part" + std::to_string(i))),
              expected.substr(1000))
        << i;
    // The expected total is the sum of each file size minus 1000, which must match the logged
    // sent_bytes.
    expected_sent += expected.size() - 1000;
  }
  const std::vector<Json::Value> lines = FileLines(sim_->FinishedLog());
  ASSERT_EQ(lines.size(), 4u);
  std::uint64_t sent = 0;
  for (const Json::Value& line : lines) {
    EXPECT_EQ(line["status"].asInt(), 206);
    sent += line["sent_bytes"].asUInt64();
  }
  EXPECT_EQ(sent, expected_sent);
}

TEST_F(VendorSimCappedTest, KeepAliveCarriesSeveralRangedAnswers) {
  const std::string token = SignIn();
  // curl reuses the connection for the second address; num_connects says so.
  const fs::path dir = sim_->state_dir();
  ASSERT_EQ(CurlMany(*sim_, {"-H", "Range: bytes=10-19", "-w", "%{num_connects}\n", "-o",
                             (dir / "first").string(), Url(0, token), "-o",
                             (dir / "second").string(), Url(1, token)}),
            0);
  // %{num_connects} counts new connections per transfer: "1" then "0" means the second ranged
  // answer came over the first connection.
  EXPECT_EQ(test::ReadFileBytes(dir / "curl-many.txt"), "1\n0\n");
  EXPECT_EQ(test::ReadFileBytes(dir / "first"), Catalogued(0).substr(10, 10));
  EXPECT_EQ(test::ReadFileBytes(dir / "second"), Catalogued(1).substr(10, 10));
}

// 80 kbit/s (10 000 bytes a second): a file of about 200 000 bytes takes 20 s, so the client
// gives up halfway.
class VendorSimSlowLinkTest : public VendorSimCappedTest {
 protected:
  // 80 kbit/s is 10 000 bytes/s, so a 200 000-byte file would need about 20 s.
  std::string RateKbps() const override { return "80"; }
};

TEST_F(VendorSimSlowLinkTest, LogCountsTheBytesSentBeforeTheClientLeft) {
  const std::string token = SignIn();
  const CurlResult result = Curl({"--max-time", "1", Url(0, token)});
  EXPECT_EQ(result.exit_code, 28);  // the client gave up
  const std::vector<Json::Value> lines = FileLines(sim_->FinishedLog());
  ASSERT_EQ(lines.size(), 1u);
  const std::uint64_t sent = lines[0]["sent_bytes"].asUInt64();
  // The server may have sent more than curl read before giving up, but never less, and never the
  // whole file.
  EXPECT_GE(sent, result.body.size());
  EXPECT_LT(sent, Catalogued(0).size());
  EXPECT_EQ(result.body, Catalogued(0).substr(0, result.body.size()));
}

TEST_F(VendorSimSlowLinkTest, StopsCleanlyWhileACappedAnswerIsGoingOut) {
  const std::string token = SignIn();
  // The trailing & puts curl in the background, so RunProgram returns while the slow transfer is
  // still going.
  RunProgram({"sh", "-c",
              "curl -s --cacert '" + sim_->ca_file().string() + "' -o /dev/null '" + Url(0, token) +
                  "' &"},
             sim_->state_dir() / "background.txt");
  // Polls for up to 500 × 20 ms = 10 s until the files request shows in the log, which happens
  // when the request arrives, before its answer ends.
  for (int i = 0; i < 500 && FileLines(sim_->Log()).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(FileLines(sim_->Log()).size(), 1u);
  EXPECT_EQ(sim_->Stop(), 0);
  // Stopping mid-transfer must still complete the request's log line with a finished time.
  EXPECT_FALSE(FileLines(sim_->Log())[0]["finished"].isNull());
}

}  // namespace
}  // namespace devbench::sim_test
