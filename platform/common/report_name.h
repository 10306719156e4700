#pragma once

#include <array>

namespace devbench::platform {

struct CivilTime {
  int year;
  int month;  // 1-12
  int day;    // 1-31
  int hour;
  int minute;
  int second;
};

// "YYYYMMDDhhmmss.dmp" with its terminating NUL: the name of a crash report written at `time`.
// Digits alone, no library call, so that a crash handler may use it.
using ReportName = std::array<char, 19>;
ReportName FormatReportName(const CivilTime& time);

}  // namespace devbench::platform
