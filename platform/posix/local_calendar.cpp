/*
 * Fills local calendar fields through the reentrant localtime_r; false when it fails.
 */
#include "platform/local_calendar.h"

namespace devbench::platform {

bool LocalCalendar(std::time_t time, std::tm& fields) {
  return localtime_r(&time, &fields) != nullptr;
}

}  // namespace devbench::platform
