/*
 * Turns Unix seconds into calendar fields by arithmetic alone, and keeps a small table of UTC
 * offsets sampled ahead of time so that a crash handler can turn a UTC moment into local time by
 * lookup. Capture fills the table with localtime_r and has to run before ToLocal, which only reads
 * it.
 */
#include "platform/posix/crash_clock.h"

#include <ctime>
#include <limits>

namespace devbench::platform {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// When localtime_r fails the offset is 0, so that moment counts as UTC.
std::int64_t OffsetAt(std::int64_t utc) {
  const std::time_t moment = static_cast<std::time_t>(utc);
  std::tm parts{};
  if (!localtime_r(&moment, &parts)) return 0;
  return parts.tm_gmtoff;
}

}  // namespace

CivilTime CivilFromUnix(std::int64_t seconds) {
  // Floor division: for -1, days becomes -1 and rest 86399, which is 23:59:59 on 31 December 1969.
  std::int64_t days = seconds / kSecondsPerDay;
  std::int64_t rest = seconds % kSecondsPerDay;
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  // Days to year, month, day in the proleptic Gregorian calendar, with years starting in March
  // so that the leap day comes last (Howard Hinnant's civil_from_days).
  days += 719468;
  // After the shift by 719468, day 0 is 1 March of year 0; eras are 400-year cycles of 146097
  // days, rounded toward minus infinity.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t day_of_era = days - era * 146097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
  // shifted_month 0 is March, so 10 and 11 are January and February.
  const std::int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  // January and February belong to the following calendar year in this March-based count.
  const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return {static_cast<int>(year),
          static_cast<int>(month),
          static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1),
          static_cast<int>(rest / 3600),
          static_cast<int>(rest / 60 % 60),
          static_cast<int>(rest % 60)};
}

void LocalTimeOffsets::Capture(std::int64_t now) {
  constexpr std::int64_t kHorizon = 2 * 366 * kSecondsPerDay;
  std::int64_t offset = OffsetAt(now);
  changes_[0] = {std::numeric_limits<std::int64_t>::min(), offset};
  count_ = 1;
  std::int64_t checked = now;  // the offset is `offset` at this second
  // Samples one day apart for two years, stopping early once all 16 entries are filled.
  while (checked < now + kHorizon && count_ < changes_.size()) {
    const std::int64_t next = checked + kSecondsPerDay;
    if (OffsetAt(next) == offset) {
      checked = next;
      continue;
    }
    // The first second of the new offset lies in (checked, next].
    std::int64_t low = checked;
    std::int64_t high = next;
    // Bisection keeps low at the old offset and high at the new one, so it ends with high on the
    // first second of the change.
    while (high - low > 1) {
      const std::int64_t middle = low + (high - low) / 2;
      (OffsetAt(middle) == offset ? low : high) = middle;
    }
    offset = OffsetAt(high);
    changes_[count_++] = {high, offset};
    checked = high;
  }
}

// Takes the last change at or before utc; the first entry starts at the minimum, so earlier
// moments get the captured offset.
CivilTime LocalTimeOffsets::ToLocal(std::int64_t utc) const {
  std::int64_t offset = changes_[0].offset;
  for (std::size_t i = 1; i < count_ && changes_[i].from <= utc; ++i) offset = changes_[i].offset;
  return CivilFromUnix(utc + offset);
}

}  // namespace devbench::platform
