#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "core/progress_count.h"

namespace devbench::cli {

// The one line a terminal shows while a step runs: files done of total, bytes done (of their
// total where known), the rate since the step began and the time left at that rate. What is not
// known yet is left out.
std::string ProgressLineText(const ProgressCount& count, std::chrono::milliseconds elapsed);

// Paces the lines of a step: the first at once, then at most one per interval.
class ProgressPacer {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  ProgressPacer(std::chrono::milliseconds interval, Clock clock);

  // A step begins: its first line is due at once, and its time counts from now.
  void Restart();
  // True when a line may be shown now; it counts as shown.
  bool Due();
  std::chrono::milliseconds Elapsed() const;

 private:
  std::chrono::milliseconds interval_;
  Clock clock_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point lastShown_;
  bool shownSinceRestart_ = false;
};

}  // namespace devbench::cli
