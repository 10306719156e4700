#include "util/ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>

namespace devbench {
namespace {

// Every result comes out for its own item, and no item starts more than `ahead` items past the
// first one not yet taken: the bound is what keeps written-ahead copies from filling a disk.
TEST(OrderedWorkTest, HandsOutEachItemsResultInOrderAndStaysWithinItsLead) {
  constexpr std::size_t kItems = 300;
  constexpr std::size_t kAhead = 5;
  std::atomic<std::size_t> started{0};
  OrderedWork<std::size_t> work(
      kItems,
      [&started](std::size_t i) {
        ++started;
        return i * i;
      },
      kAhead);
  for (std::size_t i = 0; i < kItems; ++i) {
    EXPECT_LE(started.load(), i + kAhead) << "before taking item " << i;
    EXPECT_EQ(work.Take(i), i * i);
  }
  EXPECT_EQ(started.load(), kItems);
}

// A caller that waits is woken once a few items are ready, and idle workers once there is room
// for a few: neither may wait for an item that can never start, whatever the lead and the count
// (a lead shorter than those few, a count that ends before them, items skipped by the caller).
TEST(OrderedWorkTest, WaitingForSeveralItemsNeverWaitsForOneThatCannotStart) {
  for (const std::size_t ahead : {1u, 2u, 3u, 8u, 40u}) {
    for (const std::size_t count : {1u, 2u, 7u, 9u, 100u}) {
      for (const std::size_t step : {1u, 3u}) {
        OrderedWork<std::size_t> work(
            count, [](std::size_t i) { return i + 1; }, ahead);
        for (std::size_t i = 0; i < count; i += step) {
          EXPECT_EQ(work.Take(i), i + 1) << "ahead " << ahead << ", count " << count;
        }
      }
    }
  }
}

// A caller that stops early (the first failure) ends the work: no item starts after the
// destruction, and Started() names every item that ran, so what they left can be cleared.
TEST(OrderedWorkTest, StoppingEarlyEndsTheWorkAndSaysWhatRan) {
  std::atomic<std::size_t> ran{0};
  std::size_t started = 0;
  {
    OrderedWork<int> work(
        1000,
        [&ran](std::size_t) {
          ++ran;
          return 0;
        },
        4);
    work.Take(0);
    work.Take(1);
    work.Stop();
    started = work.Started();
  }
  EXPECT_GE(started, 2u);
  EXPECT_LE(started, 2u + 4u);
  EXPECT_EQ(ran.load(), started);
}

}  // namespace
}  // namespace devbench
