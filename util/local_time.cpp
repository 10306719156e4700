/*
 * Converts between the system clock and the LocalTime field record: the calendar split goes
 * through platform::LocalCalendar, and the way back goes through the C library's mktime.
 */
#include "util/local_time.h"

#include <chrono>
#include <ctime>

#include "platform/local_calendar.h"

namespace devbench {

LocalTime CurrentLocalTime() {
  const auto now = std::chrono::system_clock::now();
  // time_t and std::tm hold whole seconds only, so the milliseconds come from the clock's own
  // count.
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  platform::LocalCalendar(std::chrono::system_clock::to_time_t(now), tm);
  LocalTime t;
  // std::tm counts years from 1900 and months from 0.
  t.year = static_cast<std::uint16_t>(tm.tm_year + 1900);
  t.month = static_cast<std::uint16_t>(tm.tm_mon + 1);
  t.dayOfWeek = static_cast<std::uint16_t>(tm.tm_wday);
  t.day = static_cast<std::uint16_t>(tm.tm_mday);
  t.hour = static_cast<std::uint16_t>(tm.tm_hour);
  t.minute = static_cast<std::uint16_t>(tm.tm_min);
  t.second = static_cast<std::uint16_t>(tm.tm_sec);
  t.milliseconds = static_cast<std::uint16_t>(milliseconds);
  return t;
}

std::int64_t LocalTimeToUnixTime(const LocalTime& time) {
  std::tm tm{};
  tm.tm_sec = time.second;
  tm.tm_min = time.minute;
  tm.tm_hour = time.hour;
  tm.tm_mday = time.day;
  tm.tm_mon = time.month - 1;
  tm.tm_year = time.year - 1900;
  tm.tm_wday = time.dayOfWeek;
  // mktime ignores the weekday and the day of the year on input and works them out itself.
  tm.tm_yday = 0;
  tm.tm_isdst = 0;  // no daylight-saving shift applies, whatever the date
  return static_cast<std::int64_t>(std::mktime(&tm));
}

}  // namespace devbench
