#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

namespace devbench::sim {

// One link's bandwidth, shared by every connection: a token bucket that hands out small slices
// of the link's time in the order they are asked for. Each sender takes one slice at a time and
// comes back after sending it, so parallel senders take turns and none can starve the others;
// more connections never mean more bandwidth.
class BandwidthCap {
  using Clock = std::chrono::steady_clock;

 public:
  // One sender's slices that the link has not sent yet.
  class Lane {
    friend class BandwidthCap;
    std::deque<Clock::time_point> unsent_;  // when the link will have sent each
  };

  // Kilobits per second (1 kbit = 1000 bits); 0 lifts the cap.
  void SetRate(std::uint64_t kbps);
  // Waits until the link has room and returns how many of the wanted bytes may go out now (at
  // least one when wanted is not zero), or 0 when stopping was set while waiting. Each sender
  // passes its own lane, the same every time.
  std::size_t Acquire(std::size_t wanted, Lane& lane, const std::atomic<bool>& stopping);

 private:
  std::mutex mutex_;
  std::uint64_t bytes_per_second_ = 0;
  std::size_t slice_ = 0;        // bytes handed out at a time
  Clock::duration lead_{};       // how far senders may run ahead of the link
  Clock::time_point next_free_;  // when the link has sent everything handed out so far
};

}  // namespace devbench::sim
