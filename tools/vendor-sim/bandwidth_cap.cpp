#include "tools/vendor-sim/bandwidth_cap.h"

#include <algorithm>
#include <thread>

namespace devbench::sim {
namespace {

// A slice is 10 ms of the link, between 1 KiB (fewer system calls on a slow link) and 16 KiB
// (turns short enough for fairness on a fast one).
constexpr std::size_t kMinSlice = 1024;
constexpr std::size_t kMaxSlice = 16 * 1024;
// Senders may take their slices before the link sends them, as a real link's queue holds what
// the connections wrote: a sender that comes back a few milliseconds late, because the loaded
// machine ran something else, finds the link still busy rather than idle. Each sender may be up
// to eight of its own slices ahead, so one that comes first cannot fill the queue alone, and all
// together up to 40 ms of the link (four slices on a slow link whose slices are longer); the cap
// holds over any longer interval.
constexpr std::size_t kLaneSlices = 8;
constexpr auto kLead = std::chrono::milliseconds(40);
constexpr std::size_t kLeadSlices = 4;
constexpr auto kStopCheck = std::chrono::milliseconds(20);

}  // namespace

void BandwidthCap::SetRate(std::uint64_t kbps) {
  const std::uint64_t bytes_per_second = kbps * 1000 / 8;
  std::lock_guard lock(mutex_);
  if (bytes_per_second == bytes_per_second_) return;
  bytes_per_second_ = bytes_per_second;
  slice_ = std::clamp<std::size_t>(bytes_per_second / 100, kMinSlice, kMaxSlice);
  lead_ = bytes_per_second == 0
              ? Clock::duration::zero()
              : std::max<Clock::duration>(
                    kLead, std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(
                               kLeadSlices * slice_ * 1'000'000'000ull / bytes_per_second)));
  next_free_ = Clock::now();
}

std::size_t BandwidthCap::Acquire(std::size_t wanted, Lane& lane,
                                  const std::atomic<bool>& stopping) {
  Clock::time_point turn;
  std::size_t granted = 0;
  {
    std::lock_guard lock(mutex_);
    if (bytes_per_second_ == 0 || wanted == 0) return wanted;
    granted = std::min(wanted, slice_);
    const Clock::time_point now = Clock::now();
    // An idle link saves nothing up; a busy one lets a slice go out once what was handed out
    // before it is no more than the lead ahead of the link, and once the sender's own slices
    // that the link has yet to send are fewer than its share.
    next_free_ = std::max(next_free_, now);
    turn = next_free_ - lead_;
    std::deque<Clock::time_point>& unsent = lane.unsent_;
    while (!unsent.empty() && unsent.front() <= now) unsent.pop_front();
    if (unsent.size() >= kLaneSlices) turn = std::max(turn, unsent[unsent.size() - kLaneSlices]);
    next_free_ += std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(granted * 1'000'000'000ull / bytes_per_second_));
    unsent.push_back(next_free_);
  }
  for (Clock::time_point now = Clock::now(); now < turn; now = Clock::now()) {
    if (stopping) return 0;
    std::this_thread::sleep_for(std::min<Clock::duration>(turn - now, kStopCheck));
  }
  return stopping ? 0 : granted;
}

}  // namespace devbench::sim
