#pragma once

#include <cstdint>

namespace devbench {

// A broken-down local time with the fields of the Windows SYSTEMTIME record.
struct LocalTime {
  std::uint16_t year = 1970;
  std::uint16_t month = 1;  // 1-12
  std::uint16_t dayOfWeek = 0;
  std::uint16_t day = 1;  // 1-31
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t milliseconds = 0;
};

// The local clock now.
LocalTime CurrentLocalTime();

// Seconds since 1970-01-01 UTC that `time` denotes as local time with no daylight-saving shift;
// out-of-range fields are normalised by the C library; -1 when it cannot be represented (on
// Windows, whose C runtime starts at 1970, any earlier time).
std::int64_t LocalTimeToUnixTime(const LocalTime& time);

}  // namespace devbench
