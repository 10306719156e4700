#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/common/report_name.h"

namespace devbench::platform {

// Seconds since 1970 broken down as UTC, by arithmetic alone (safe in a signal handler).
CivilTime CivilFromUnix(std::int64_t seconds);

// The offsets from UTC that local time takes from one moment on. localtime_r may lock and read
// the time-zone files, so a signal handler cannot call it: the offsets, with each daylight-saving
// change of the next two years, are sampled beforehand and only looked up at crash time.
class LocalTimeOffsets {
 public:
  // Calls localtime_r; not for signal handlers.
  void Capture(std::int64_t now);
  // Async-signal-safe. Before the moment captured, the offset of that moment applies.
  CivilTime ToLocal(std::int64_t utc) const;

 private:
  struct Change {
    std::int64_t from;  // first second (UTC) with this offset
    std::int64_t offset;
  };
  std::array<Change, 16> changes_{};
  std::size_t count_ = 0;
};

}  // namespace devbench::platform
