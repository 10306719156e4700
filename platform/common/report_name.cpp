/*
 * Builds a crash report's file name from a civil time, writing the digits by hand with no library
 * call.
 */
#include "platform/common/report_name.h"

namespace devbench::platform {
namespace {

// `width` decimal digits of `value`, leading zeros included.
char* PutDigits(char* out, int value, int width) {
  // Fills the digits right to left, so a value of 7 at width 2 gives "07".
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + width;
}

}  // namespace

ReportName FormatReportName(const CivilTime& time) {
  ReportName name{};
  char* out = PutDigits(name.data(), time.year, 4);
  out = PutDigits(out, time.month, 2);
  out = PutDigits(out, time.day, 2);
  out = PutDigits(out, time.hour, 2);
  out = PutDigits(out, time.minute, 2);
  out = PutDigits(out, time.second, 2);
  // Fourteen digits plus ".dmp" fill 18 characters; name{} zeroed the array, so the 19th stays the
  // terminating NUL.
  for (const char c : {'.', 'd', 'm', 'p'}) *out++ = c;
  return name;
}

}  // namespace devbench::platform
