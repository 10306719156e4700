#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace devbench::sim {

// One link's bandwidth, shared by every connection: a token bucket that hands out small slices
// of the link's time in the order they are asked for. Each sender takes one slice at a time and
// comes back after sending it, so parallel senders take turns and none can starve the others;
// more connections never mean more bandwidth.
class BandwidthCap {
 public:
  // Kilobits per second (1 kbit = 1000 bits); 0 lifts the cap.
  void SetRate(std::uint64_t kbps);
  // Waits until the link has room and returns how many of the wanted bytes may go out now (at
  // least one when wanted is not zero), or 0 when stopping was set while waiting.
  std::size_t Acquire(std::size_t wanted, const std::atomic<bool>& stopping);

 private:
  using Clock = std::chrono::steady_clock;

  std::mutex mutex_;
  std::uint64_t bytes_per_second_ = 0;
  std::size_t slice_ = 0;        // bytes handed out at a time
  Clock::duration burst_{};      // how far senders may run ahead of the link
  Clock::time_point next_free_;  // when the link has sent everything handed out so far
};

}  // namespace devbench::sim
