#pragma once

#include <ctime>

namespace devbench::platform {

// Breaks `time` down into the calendar fields of the local time zone; false when the system
// cannot.
bool LocalCalendar(std::time_t time, std::tm& fields);

}  // namespace devbench::platform
