#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace devbench {

// The bandwidth limit of one update or offline download: every transfer that shares the pacer
// reports what it received, and waits as long as it says, so that all of them together take no
// more than the limit however many run at once.
class ReceivePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // 0 (or less) receives at full speed.
  explicit ReceivePacer(std::int64_t bytesPerSecond);
  // The configured limit, in KB/s of 1024 bytes.
  static ReceivePacer FromKilobytes(std::int32_t kilobytesPerSecond);

  std::int64_t BytesPerSecond() const { return bytesPerSecond_; }
  bool Limited() const { return bytesPerSecond_ > 0; }

  // Counts `bytes` received at `now` and returns how long the receiver must wait before it
  // takes more (zero while it is within the limit).
  Clock::duration Take(std::size_t bytes, Clock::time_point now);

 private:
  std::int64_t bytesPerSecond_;
  // The moment at which everything taken so far has been paid for at the limit.
  Clock::time_point paidUntil_{};
};

}  // namespace devbench
