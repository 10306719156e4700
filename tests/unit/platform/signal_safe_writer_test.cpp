/*
 * Tests SignalSafeWriter by writing through it into a fresh file and reading the bytes back.
 * Written opens the file truncated, hands the writer to the caller's lambda, and ends the writer's
 * life before it closes the descriptor. The cases cover decimal and hex text at the 64-bit limits,
 * order kept over a thousand chained writes, and copying a whole file between pieces of text.
 */
#include "platform/posix/signal_safe_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "tests/support/temp_dir.h"

namespace devbench::platform {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

class SignalSafeWriterTest : public ::testing::Test {
 protected:
  std::string Written(const std::function<void(SignalSafeWriter&)>& write) {
    const int fd = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    {
      SignalSafeWriter writer(fd);
      write(writer);
    }
    close(fd);
    return ReadFileBytes(out_);
  }

  TempDir dir_;
  std::filesystem::path out_ = dir_ / "report";
};

TEST_F(SignalSafeWriterTest, FormatsDecimals) {
  const struct {
    std::int64_t value;
    const char* text;
  } cases[] = {{0, "0"},
               {7, "7"},
               {-42, "-42"},
               {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
               {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Written([&](SignalSafeWriter& w) { w.Decimal(c.value); }), c.text);
  }
}

// The digit count is a minimum width padded with zeros, with a 0x prefix and lower-case letters;
// asking for 40 digits still gives 16, the width of a 64-bit value.
TEST_F(SignalSafeWriterTest, FormatsHex) {
  const struct {
    std::uint64_t value;
    int digits;
    const char* text;
  } cases[] = {{0, 1, "0x0"},
               {0xABC, 1, "0xabc"},
               {0xABC, 8, "0x00000abc"},
               {0, 16, "0x0000000000000000"},
               {~std::uint64_t{0}, 16, "0xffffffffffffffff"},
               {1, 40, "0x0000000000000001"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Written([&](SignalSafeWriter& w) { w.Hex(c.value, c.digits); }), c.text);
  }
}

TEST_F(SignalSafeWriterTest, KeepsOrderAcrossBufferFlushes) {
  std::string expected;
  const std::string written = Written([&](SignalSafeWriter& w) {
    for (int i = 0; i < 1000; ++i) {
      w.Text("line ").Decimal(i).Text("\n");
      expected += "line " + std::to_string(i) + "\n";
    }
  });
  EXPECT_EQ(written, expected);
}

TEST_F(SignalSafeWriterTest, CopiesAWholeFileBetweenText) {
  std::string big;
  // The 5000 bytes cycle from a to z, so a dropped, repeated or reordered chunk makes the
  // comparison fail.
  for (int i = 0; i < 5000; ++i) big += static_cast<char>('a' + i % 26);
  WriteFileBytes(dir_ / "source", big);
  const std::string source = (dir_ / "source").string();
  EXPECT_EQ(Written([&](SignalSafeWriter& w) {
              w.Text("maps:\n").FileContents(source.c_str()).Text("end\n");
            }),
            "maps:\n" + big + "end\n");
  // A file that cannot be opened leaves a note naming it in the output rather than nothing.
  EXPECT_EQ(Written([&](SignalSafeWriter& w) { w.FileContents("/absent"); }),
            "(cannot open /absent)\n");
}

}  // namespace
}  // namespace devbench::platform
