#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace devbench {

// Threads for work that reads and digests files: one per processor, at most four, beyond which
// the disk, not the processors, sets the pace.
inline unsigned FileWorkThreads() {
  constexpr unsigned kMostThreads = 4;
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
}

// Runs `job(i)` for every item i below `count` on worker threads and hands the results out in the
// items' order. An item starts at most `ahead` items past the first one not yet taken, so the
// work done ahead (and what it holds: memory, written files) stays bounded. The caller's loop
// keeps its order, its progress lines and its first failure, while the next items' work goes on
// beside it on the other processors. Destroying it starts no more items and waits for the running
// ones.
template <typename Result>
class OrderedWork {
 public:
  OrderedWork(std::size_t count, std::function<Result(std::size_t)> job, std::size_t ahead)
      : job_(std::move(job)), results_(count), ahead_(std::max<std::size_t>(ahead, 1)) {
    const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(FileWorkThreads(), count));
    for (unsigned t = 0; t < threads; ++t) workers_.emplace_back([this] { Run(); });
  }
  ~OrderedWork() { Stop(); }
  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  // The result of item `i`, once it has run. Items are taken in increasing order; one skipped is
  // never taken. A caller that has to wait is woken once a few items are ready, not for each one:
  // a thread hand-over per item costs system calls that the items themselves hardly make.
  Result Take(std::size_t i) {
    std::unique_lock lock(mutex_);
    taken_ = std::max(taken_, i + 1);
    const bool waits = !results_[i].has_value();
    // Idle workers are likewise woken once there is room for a few items, or when the caller
    // would wait for them.
    if (idleWorkers_ > 0 && (waits || next_ + std::min(kWakeBatch, ahead_) <= taken_ + ahead_)) {
      room_.notify_all();
    }
    if (waits) {
      awaited_ = std::min({i + kWakeBatch, results_.size(), i + ahead_});
      awaitedFrom_ = i;
      ready_.wait(lock, [&] { return AwaitedReady(); });
      awaited_ = 0;
    }
    return std::move(*results_[i]);
  }

  // Starts no more items and returns once the running ones have ended. Started() is final then.
  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    room_.notify_all();
    workers_.clear();
  }

  // How many items were started: 0 to Started() - 1.
  std::size_t Started() {
    const std::lock_guard lock(mutex_);
    return next_;
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    while (true) {
      ++idleWorkers_;
      room_.wait(lock, [this] {
        return stopping_ || next_ >= results_.size() || next_ < taken_ + ahead_;
      });
      --idleWorkers_;
      if (stopping_ || next_ >= results_.size()) return;
      const std::size_t i = next_++;
      lock.unlock();
      Result result = job_(i);
      lock.lock();
      results_[i] = std::move(result);
      if (awaited_ > 0 && AwaitedReady()) ready_.notify_one();
    }
  }

  // Whether the items the caller waits for have all run.
  bool AwaitedReady() const {
    for (std::size_t j = awaitedFrom_; j < awaited_; ++j) {
      if (!results_[j]) return false;
    }
    return true;
  }

  // How many items a waiting caller lets become ready, or waiting workers become startable, before
  // they are woken.
  static constexpr std::size_t kWakeBatch = 8;

  std::function<Result(std::size_t)> job_;
  std::mutex mutex_;
  std::condition_variable room_;   // the workers wait here for items they may start
  std::condition_variable ready_;  // the caller waits here for results
  std::vector<std::optional<Result>> results_;
  std::size_t ahead_;
  std::size_t next_ = 0;   // the next item a worker starts
  std::size_t taken_ = 0;  // past the last item the caller asked for
  // While the caller waits: the items [awaitedFrom_, awaited_) it waits for; awaited_ is 0 else.
  std::size_t awaitedFrom_ = 0;
  std::size_t awaited_ = 0;
  unsigned idleWorkers_ = 0;  // workers waiting for room
  bool stopping_ = false;
  // Last, so the threads end before what they use goes.
  std::vector<std::jthread> workers_;
};

}  // namespace devbench
