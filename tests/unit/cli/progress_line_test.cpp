#include "cli/progress_line.h"

#include <gtest/gtest.h>

namespace devbench::cli {
namespace {

using std::chrono::milliseconds;

constexpr std::uint64_t kMiB = 1024 * 1024;

TEST(ProgressLineTextTest, SaysHowFarHowFastAndHowLongWhatIsKnown) {
  struct Case {
    ProgressCount count;
    milliseconds elapsed;
    const char* line;
  };
  const Case cases[] = {
      // Nothing to measure a rate by yet.
      {{3, 10, 0, 0}, milliseconds(0), "3/10个文件"},
      {{0, 2000, 0, 0}, milliseconds(3000), "0/2000个文件"},
      // Files alone: the time left from the time per file so far.
      {{4, 10, 0, 0}, milliseconds(2000), "4/10个文件  2.0个文件/秒  剩余0:03"},
      {{50, 2000, 0, 0}, milliseconds(125000), "50/2000个文件  0.4个文件/秒  剩余1:21:15"},
      {{2000, 2000, 0, 0}, milliseconds(4000), "2000/2000个文件  500.0个文件/秒"},
      // Bytes of a known total: the rate and the time left by bytes.
      {{0, 0, 5 * kMiB, 10 * kMiB}, milliseconds(5000), "5.0 MB/10.0 MB  1.0 MB/s  剩余0:05"},
      {{0, 0, 512, 2048}, milliseconds(1000), "512 B/2.0 KB  512 B/s  剩余0:03"},
      // Bytes received of an unknown total: the rate by bytes, the time left by files.
      {{10, 2000, kMiB, 0}, milliseconds(10000), "10/2000个文件  1.0 MB  102.4 KB/s  剩余33:10"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressLineText(c.count, c.elapsed), c.line)
        << c.count.filesDone << "/" << c.count.filesTotal << " files, " << c.count.bytesDone << "/"
        << c.count.bytesTotal << " bytes, " << c.elapsed.count() << " ms";
  }
}

TEST(ProgressPacerTest, TheFirstLineOfAStepAtOnceThenOnePerInterval) {
  std::chrono::steady_clock::time_point now{};
  ProgressPacer pacer(milliseconds(100), [&now] { return now; });
  struct Step {
    int atMs;
    bool restart;
    bool due;
  };
  const Step steps[] = {
      {0, false, true},    {50, false, false}, {99, false, false},  {100, false, true},
      {150, false, false}, {160, true, true},  {170, false, false}, {260, false, true},
  };
  for (const Step& step : steps) {
    now = std::chrono::steady_clock::time_point{} + milliseconds(step.atMs);
    if (step.restart) pacer.Restart();
    EXPECT_EQ(pacer.Due(), step.due) << "at " << step.atMs << " ms";
  }
  EXPECT_EQ(pacer.Elapsed(), milliseconds(100)) << "counted from the restart at 160 ms";
}

}  // namespace
}  // namespace devbench::cli
