/*
 * Checks the crash-time helpers against the C library: CivilFromUnix against gmtime_r,
 * LocalTimeOffsets against localtime_r under several TZ rules, and FormatReportName against fixed
 * times. LocalTimeOffsets is captured once at one moment, and must then convert any time within
 * the following two years the same way localtime_r does.
 */
#include "platform/posix/crash_clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <ostream>
#include <string>

#include "tests/unit/platform/case_name.h"
#include "tests/unit/platform/scoped_env.h"

namespace devbench::platform {
namespace {

using test::ScopedEnv;

void ExpectSameTime(const CivilTime& time, const std::tm& expected, const std::string& what) {
  EXPECT_EQ(time.year, expected.tm_year + 1900) << what;
  EXPECT_EQ(time.month, expected.tm_mon + 1) << what;
  EXPECT_EQ(time.day, expected.tm_mday) << what;
  EXPECT_EQ(time.hour, expected.tm_hour) << what;
  EXPECT_EQ(time.minute, expected.tm_min) << what;
  EXPECT_EQ(time.second, expected.tm_sec) << what;
}

TEST(CivilFromUnix, AgreesWithGmtime) {
  // Leap days, century years, the 2038 boundary, and a stride through a few centuries.
  std::vector<std::int64_t> moments = {0,          -1,         951782400,  951868799,
                                       4107542400, 2147483647, 2147483648, 1709164800};
  // Steps of 37 days plus 3671 s shift the time of day at every step, sampling about 2,960 moments
  // between 1900 and 2200.
  for (std::int64_t t = -2208988800; t < 7258118400; t += 86400 * 37 + 3671) moments.push_back(t);
  for (const std::int64_t t : moments) {
    const std::time_t moment = static_cast<std::time_t>(t);
    std::tm expected{};
    ASSERT_NE(gmtime_r(&moment, &expected), nullptr);
    ExpectSameTime(CivilFromUnix(t), expected, std::to_string(t));
  }
}

struct ZoneCase {
  const char* name;
  const char* tz;
  friend void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.name; }
};

// POSIX rules, so the test needs no time-zone database.
const ZoneCase kZones[] = {
    {"UTC", "UTC0"},
    {"fixed odd offset", "<+0545>-5:45"},
    {"northern daylight saving", "EST5EDT,M3.2.0,M11.1.0"},
    {"southern daylight saving", "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0"},
};

class LocalTimeOffsetsTest : public ::testing::TestWithParam<ZoneCase> {
 protected:
  // tzset makes the C library read the TZ that env_ set at construction; TearDown destroys env_
  // first, then calls tzset again so the library rereads TZ.
  void SetUp() override { tzset(); }
  void TearDown() override {
    env_.reset();
    tzset();
  }
  // Built in place from the case's POSIX rule when the fixture is constructed, before SetUp runs;
  // the optional lets TearDown destroy it early.
  std::optional<ScopedEnv> env_{std::in_place, "TZ", GetParam().tz};
};

TEST_P(LocalTimeOffsetsTest, AgreesWithLocaltimeAcrossChanges) {
  const std::int64_t now = 1700000000;  // mid-November: both hemispheres change within two years
  LocalTimeOffsets offsets;
  offsets.Capture(now);
  // A step of 3541 s, not a whole number of minutes, samples about 17,800 moments from one day
  // before capture to two years after, crossing each zone's changes.
  for (std::int64_t t = now - 86400; t < now + 2 * 365 * 86400; t += 3541) {
    const std::time_t moment = static_cast<std::time_t>(t);
    std::tm expected{};
    ASSERT_NE(localtime_r(&moment, &expected), nullptr);
    ExpectSameTime(offsets.ToLocal(t), expected, std::to_string(t));
  }
}

INSTANTIATE_TEST_SUITE_P(Zones, LocalTimeOffsetsTest, ::testing::ValuesIn(kZones),
                         test::CaseName());

TEST(ReportName, FormatsTheCrashTime) {
  // Year, month, day, hour, minute and second, each zero-padded to a fixed width.
  EXPECT_EQ(std::string(FormatReportName({2024, 3, 7, 9, 5, 1}).data()), "20240307090501.dmp");
  EXPECT_EQ(std::string(FormatReportName({1999, 12, 31, 23, 59, 59}).data()), "19991231235959.dmp");
}

}  // namespace
}  // namespace devbench::platform
