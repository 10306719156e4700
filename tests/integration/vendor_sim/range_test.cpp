/*
 * Tests how the simulator answers Range headers, mostly on the 27-byte demo readme. A table of
 * header forms gives the expected status, the slice of the file and the Content-Range value.
 * Ranges can be switched off with --no-range or the range setting, after which the header is
 * ignored. Faults set through SetFaults act on the ranged slice rather than on the whole file.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/integration/vendor_sim/sim_client.h"

namespace devbench::sim_test {
namespace {

constexpr const char* kReadme = "/files/2.0.0.1/common/readme.txt";

// The served bytes come from the catalog the simulator wrote; the tests compare with those.
class VendorSimRangeTest : public VendorSimTest {
 protected:
  std::string Readme() const {
    // The demo catalog lies in the simulator's state directory, so the expected bytes are exactly
    // what it serves.
    return test::ReadFileBytes(sim_->state_dir() /
                               "demo-catalog/versions/2.0.0.1/common/readme.txt");
  }
  CurlResult Fetch(const std::string& range, std::vector<std::string> extra = {}) {
    // An empty range sends no header; extra is taken by value so the header can be added to it.
    if (!range.empty()) extra.insert(extra.end(), {"-H", "Range: " + range});
    return Download(sim_->Https(kReadme), token_, extra);
  }
  void SetUp() override {
    // The base SetUp runs first, so the simulator is up before sign-in; the size check guards
    // every offset in the table, which all assume 27 bytes.
    VendorSimTest::SetUp();
    token_ = SignIn();
    ASSERT_EQ(Readme().size(), 27u);
  }
  std::string token_;
};

struct RangeCase {
  const char* name;
  const char* range;
  long status;
  std::size_t first;  // the body is this slice of the 27-byte file
  std::size_t count;
  const char* content_range;  // "" when the answer must not carry one
};

// Offsets are traced against 27 bytes: "-7" covers bytes 27 - 7 = 20 through 26, "-100" and
// "20-100" are clamped to the file, and a start of 27 or more gives 416.
const RangeCase kRangeCases[] = {
    {"FromOffsetToEnd", "bytes=5-", 206, 5, 22, "bytes 5-26/27"},
    {"FirstToLast", "bytes=5-9", 206, 5, 5, "bytes 5-9/27"},
    {"OneByte", "bytes=26-26", 206, 26, 1, "bytes 26-26/27"},
    {"LastBytes", "bytes=-7", 206, 20, 7, "bytes 20-26/27"},
    {"SuffixLongerThanTheFile", "bytes=-100", 206, 0, 27, "bytes 0-26/27"},
    {"EndBeyondTheFileIsClamped", "bytes=20-100", 206, 20, 7, "bytes 20-26/27"},
    {"UnitInCapitals", "BYTES=0-3", 206, 0, 4, "bytes 0-3/27"},
    {"StartAtTheSize", "bytes=27-", 416, 0, 0, "bytes */27"},
    {"StartBeyondTheSize", "bytes=1000-2000", 416, 0, 0, "bytes */27"},
    {"EmptySuffix", "bytes=-0", 416, 0, 0, "bytes */27"},
    {"SeveralRangesAreIgnored", "bytes=0-1,5-6", 200, 0, 27, ""},
    {"UnparsableIsIgnored", "bytes=abc", 200, 0, 27, ""},
    {"NegativeStartIsIgnored", "bytes=-3-5", 200, 0, 27, ""},
    {"LastBeforeFirstIsIgnored", "bytes=9-5", 200, 0, 27, ""},
    {"OtherUnitIsIgnored", "items=0-5", 200, 0, 27, ""},
};

class VendorSimRangeFormTest : public VendorSimRangeTest,
                               public ::testing::WithParamInterface<RangeCase> {};

TEST_P(VendorSimRangeFormTest, AnswersWithTheSliceOrTheWholeFile) {
  const RangeCase& c = GetParam();
  const CurlResult result = Fetch(c.range);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.Header("Content-Range"), c.content_range);
  // Accept-Ranges is expected on every answer while ranges are on, including 200 and 416.
  EXPECT_EQ(result.Header("Accept-Ranges"), "bytes");
  if (c.status == 416) {
    EXPECT_EQ(result.body, "range not satisfiable\n");
  } else {
    EXPECT_EQ(result.body, Readme().substr(c.first, c.count));
    // Content-Length is checked only for a body that was served; a 416 carries the fixed text
    // instead.
    EXPECT_EQ(result.Header("Content-Length"), std::to_string(c.count));
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, VendorSimRangeFormTest, ::testing::ValuesIn(kRangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VendorSimRangeTest, PackageAnswersARange) {
  const std::string package =
      sim_->Https("/packages/2.0.0.1/0000000100000002/Kavrin SDK 2.0.0.1.zip");
  const CurlResult whole = Download(package, token_);
  ASSERT_EQ(whole.status, 200);
  // More than 300 bytes keeps the range 100-299 inside the package.
  ASSERT_GT(whole.body.size(), 300u);
  const CurlResult part = Download(package, token_, {"-H", "Range: bytes=100-299"});
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.body, whole.body.substr(100, 200));
  // The total after the slash is the whole package's size.
  EXPECT_EQ(part.Header("Content-Range"), "bytes 100-299/" + std::to_string(whole.body.size()));
}

// Range switched off, on the command line or at run time: the header is ignored.
class VendorSimNoRangeTest : public VendorSimRangeTest {
 protected:
  std::vector<std::string> SimArgs() const override { return {"--no-range"}; }
};

// With ranges off, no Accept-Ranges header is sent either.
void ExpectWholeFile(const CurlResult& result, const std::string& file) {
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.body, file);
  EXPECT_EQ(result.Header("Content-Range"), "");
  EXPECT_EQ(result.Header("Accept-Ranges"), "");
}

TEST_F(VendorSimNoRangeTest, CommandLineSwitchIgnoresRanges) {
  ExpectWholeFile(Fetch("bytes=5-"), Readme());
  // "bytes=1000-" would be a 416 with ranges on; here it must still be a full 200.
  ExpectWholeFile(Fetch("bytes=1000-"), Readme());
}

TEST_F(VendorSimRangeTest, RangeSettingSwitchesRangesOffAndOn) {
  SetSettings(R"({"range":false})");
  ExpectWholeFile(Fetch("bytes=5-"), Readme());
  SetSettings(R"({"range":true})");
  EXPECT_EQ(Fetch("bytes=5-").status, 206);
}

// Faults act on the ranged body: what they cut, flip or slow down is the slice.
struct RangedFaultCase {
  const char* name;
  const char* rule;
  void (*check)(const CurlResult& result, const std::string& slice);
};

// Each fault acts on the slice from byte 5, which is 22 bytes long. A truncated answer still
// announces Content-Length 22, and a dropped one is reset after at most 4 bytes.
const RangedFaultCase kRangedFaultCases[] = {
    {"TruncateCutsTheSlice", R"({"route":"files","fault":"truncate","bytes":3})",
     [](const CurlResult& r, const std::string& slice) {
       EXPECT_EQ(r.exit_code, 18);  // partial file
       EXPECT_EQ(r.status, 206);
       EXPECT_EQ(r.Header("Content-Length"), std::to_string(slice.size()));
       EXPECT_EQ(r.body, slice.substr(0, 3));
     }},
    {"DropCutsTheSlice", R"({"route":"files","fault":"drop","bytes":4})",
     [](const CurlResult& r, const std::string& slice) {
       EXPECT_EQ(r.exit_code, 56);  // connection reset
       EXPECT_EQ(r.body, slice.substr(0, r.body.size()));
       EXPECT_LE(r.body.size(), 4u);
     }},
    {"WrongDigestFlipsTheFirstByteOfTheSlice", R"({"route":"files","fault":"wrong_digest"})",
     [](const CurlResult& r, const std::string& slice) {
       EXPECT_EQ(r.status, 206);
       ASSERT_EQ(r.body.size(), slice.size());
       // Only the first byte of the slice is inverted (XOR 0xFF); the rest is untouched.
       EXPECT_EQ(r.body[0], static_cast<char>(slice[0] ^ 0xFF));
       EXPECT_EQ(r.body.substr(1), slice.substr(1));
     }},
    {"DripSendsTheSlice", R"({"route":"files","fault":"drip","ms":1})",
     [](const CurlResult& r, const std::string& slice) {
       EXPECT_EQ(r.status, 206);
       EXPECT_EQ(r.body, slice);
     }},
    {"StatusReplacesThePartialAnswer", R"({"route":"files","fault":"status","status":503})",
     [](const CurlResult& r, const std::string&) {
       EXPECT_EQ(r.status, 503);
       EXPECT_EQ(r.Header("Content-Range"), "");
     }},
};

class VendorSimRangedFaultTest : public VendorSimRangeTest,
                                 public ::testing::WithParamInterface<RangedFaultCase> {};

TEST_P(VendorSimRangedFaultTest, FaultActsOnTheSlice) {
  // The single rule is wrapped in the {"faults":[...]} list that SetFaults expects.
  SetFaults(std::string(R"({"faults":[)") + GetParam().rule + "]}");
  GetParam().check(Fetch("bytes=5-"), Readme().substr(5));
}

INSTANTIATE_TEST_SUITE_P(Faults, VendorSimRangedFaultTest, ::testing::ValuesIn(kRangedFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace devbench::sim_test
