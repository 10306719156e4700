/*
 * Splits a time into local calendar fields through localtime_s.
 */
#include "platform/local_calendar.h"

namespace devbench::platform {

bool LocalCalendar(std::time_t time, std::tm& fields) { return localtime_s(&fields, &time) == 0; }

}  // namespace devbench::platform
