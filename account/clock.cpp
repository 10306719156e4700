/*
 * Supplies one shared clock whose Now converts the current local time to Unix seconds on every
 * call.
 */
#include "account/clock.h"

#include "util/local_time.h"

namespace devbench {
namespace {

class LocalTimeClock final : public Clock {
 public:
  std::int64_t Now() const override { return LocalTimeToUnixTime(CurrentLocalTime()); }
};

}  // namespace

const Clock& LocalClock() {
  static const LocalTimeClock clock;
  return clock;
}

}  // namespace devbench
