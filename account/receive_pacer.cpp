#include "account/receive_pacer.h"

#include <algorithm>

namespace devbench {
namespace {

// Time without any transfer receiving is lost to the limit except for this much: the next bytes
// after a pause between files may come at once, but an idle minute never turns into a burst.
constexpr std::chrono::milliseconds kIdleCredit{100};

}  // namespace

ReceivePacer::ReceivePacer(std::int64_t bytesPerSecond)
    : bytesPerSecond_(std::max<std::int64_t>(bytesPerSecond, 0)) {}

ReceivePacer ReceivePacer::FromKilobytes(std::int32_t kilobytesPerSecond) {
  return ReceivePacer(std::int64_t{kilobytesPerSecond} * 1024);
}

ReceivePacer::Clock::duration ReceivePacer::Take(std::size_t bytes, Clock::time_point now) {
  if (!Limited()) return Clock::duration::zero();
  paidUntil_ = std::max(paidUntil_, now - kIdleCredit);
  const auto cost = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(bytes) / bytesPerSecond_));
  paidUntil_ += cost;
  return std::max(paidUntil_ - now, Clock::duration::zero());
}

}  // namespace devbench
