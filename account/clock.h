#pragma once

#include <cstdint>

namespace devbench {

// Where "now" comes from for token expiry: seconds since 1970 of the local clock, read as if no
// daylight-saving shift applied. Tests put a fixed clock in its place.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t Now() const = 0;
};

const Clock& LocalClock();

}  // namespace devbench
