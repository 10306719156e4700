#include "util/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "tests/support/environment.h"

namespace devbench {
namespace {

// Runs each case under a chosen TZ and puts the previous zone back afterwards.
class LocalTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  void TearDown() override {
    if (saved_) {
      test::SetEnv("TZ", *saved_);
    } else {
      test::UnsetEnv("TZ");
    }
    tzset();
  }
  static void UseZone(const char* tz) {
    test::SetEnv("TZ", tz);
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

LocalTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  LocalTime t;
  t.year = static_cast<std::uint16_t>(year);
  t.month = static_cast<std::uint16_t>(month);
  t.day = static_cast<std::uint16_t>(day);
  t.hour = static_cast<std::uint16_t>(hour);
  t.minute = static_cast<std::uint16_t>(minute);
  t.second = static_cast<std::uint16_t>(second);
  return t;
}

struct Case {
  const char* name;
  LocalTime time;
  std::int64_t expected;
};

// Windows' C runtime represents no time before 1970 and so gives -1; glibc's goes on backwards.
#ifdef _WIN32
constexpr std::int64_t kStartOf1969 = -1;
#else
constexpr std::int64_t kStartOf1969 = -365 * 86400;
#endif

TEST_F(LocalTimeTest, ConvertsAndNormalisesInUtc) {
  UseZone("UTC");
  const Case cases[] = {
      {"epoch", At(1970, 1, 1), 0},
      {"millennium", At(2000, 1, 1), 946684800},
      {"leap day noon", At(2024, 2, 29, 12), 1709208000},
      {"after 2038", At(2040, 1, 1), 2208988800},
      {"second 60 rolls over", At(1970, 1, 1, 0, 0, 60), 60},
      {"hour 24 is the next day", At(1970, 1, 1, 24), 86400},
      {"day 32 of January", At(1970, 1, 32), 31 * 86400},
      {"month 13 is next January", At(1970, 13, 1), 365 * 86400},
      {"day 0 is the last of the month before", At(1970, 3, 0), 58 * 86400},
      {"month 0 is December before", At(1971, 0, 1), 334 * 86400},
      {"before 1970", At(1969, 1, 1), kStartOf1969},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LocalTimeToUnixTime(c.time), c.expected);
  }
}

TEST_F(LocalTimeTest, DayOfWeekAndMillisecondsAreIgnored) {
  UseZone("UTC");
  LocalTime t = At(2000, 1, 1);
  t.dayOfWeek = 3;  // 2000-01-01 was a Saturday
  t.milliseconds = 999;
  EXPECT_EQ(LocalTimeToUnixTime(t), 946684800);
}

TEST_F(LocalTimeTest, ZoneOffsetAppliesWithoutDaylightSaving) {
  // Central Europe: UTC+1, UTC+2 in summer. A summer time is still read as UTC+1.
  UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(LocalTimeToUnixTime(At(2024, 1, 15, 12)), 1705316400);  // 11:00 UTC
  EXPECT_EQ(LocalTimeToUnixTime(At(2024, 7, 1, 12)), 1719831600);   // 11:00 UTC as well
}

}  // namespace
}  // namespace devbench
