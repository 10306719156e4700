#include "account/receive_pacer.h"

#include <gtest/gtest.h>

namespace devbench {
namespace {

using std::chrono::milliseconds;
using Clock = ReceivePacer::Clock;

// Transfers that share a pacer report their reads one after another; each waits as long as the
// pacer says. The waits add up to what the limit asks for, however the bytes are split.
TEST(ReceivePacerTest, WaitsAddUpToTheLimitWhateverTheSplit) {
  const Clock::time_point start = Clock::now();
  const struct {
    const char* name;
    std::int64_t bytesPerSecond;
    std::size_t readBytes;
    int reads;
    milliseconds lastWait;  // after all reads made at `start`
  } cases[] = {
      // 1000 bytes/s: 2000 bytes at once owe 2 s, less the 100 ms an idle link may send at once.
      {"one read", 1000, 2000, 1, milliseconds(1900)},
      {"many small reads", 1000, 100, 20, milliseconds(1900)},
      // Twelve transfers of 16 KiB each at 2000 KB/s owe 96 ms, within what an idle link may send.
      {"parallel transfers", 2000 * 1024, 16384, 12, milliseconds(0)},
  };
  for (const auto& c : cases) {
    ReceivePacer pacer(c.bytesPerSecond);
    Clock::duration wait{};
    for (int i = 0; i < c.reads; ++i) wait = pacer.Take(c.readBytes, start);
    EXPECT_EQ(std::chrono::round<milliseconds>(wait), c.lastWait) << c.name;
  }
}

TEST(ReceivePacerTest, ReadsWithinTheLimitDoNotWaitAndIdleTimeIsNotSavedUp) {
  ReceivePacer pacer(1000);
  const Clock::time_point start = Clock::now();
  // 100 bytes every 100 ms is exactly the limit.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(pacer.Take(100, start + milliseconds(100 * i)), Clock::duration::zero()) << i;
  }
  // A minute without reading buys 100 ms, not a minute's worth of bytes.
  EXPECT_EQ(std::chrono::round<milliseconds>(pacer.Take(1000, start + std::chrono::minutes(1))),
            milliseconds(900));
}

TEST(ReceivePacerTest, ZeroOrLessMeansNoLimitAndKilobytesAre1024Bytes) {
  for (const std::int32_t kilobytes : {0, -5}) {
    ReceivePacer pacer = ReceivePacer::FromKilobytes(kilobytes);
    EXPECT_FALSE(pacer.Limited()) << kilobytes;
    EXPECT_EQ(pacer.Take(1 << 30, Clock::now()), Clock::duration::zero()) << kilobytes;
  }
  EXPECT_EQ(ReceivePacer::FromKilobytes(2000).BytesPerSecond(), 2000 * 1024);
}

}  // namespace
}  // namespace devbench
