/*
 * Every method ends up in Text, which copies into the fixed buffer and flushes it through WriteAll
 * when it is full. Numbers are built right to left in small stack arrays before being handed to
 * Text. FileContents reads straight into the buffer after flushing what was pending.
 */
#include "platform/posix/signal_safe_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/fd_io.h"

namespace devbench::platform {

SignalSafeWriter& SignalSafeWriter::Text(std::string_view text) {
  while (!text.empty()) {
    // A piece longer than the buffer goes out in 1024-byte chunks.
    if (used_ == sizeof buffer_) Flush();
    const std::size_t room = sizeof buffer_ - used_;
    const std::size_t take = text.size() < room ? text.size() : room;
    for (std::size_t i = 0; i < take; ++i) buffer_[used_ + i] = text[i];
    used_ += take;
    text.remove_prefix(take);
  }
  return *this;
}

SignalSafeWriter& SignalSafeWriter::Decimal(std::int64_t value) {
  // The magnitude as unsigned, so that the most negative value has one too.
  std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  // Twenty digits cover any 64-bit magnitude. For -42 the loop writes '2' and then '4' from the
  // end, and the sign goes out first.
  char digits[20];
  std::size_t count = 0;
  do {
    digits[sizeof digits - ++count] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) Text("-");
  return Text(std::string_view(digits + sizeof digits - count, count));
}

SignalSafeWriter& SignalSafeWriter::Hex(std::uint64_t value, int min_digits) {
  char digits[16];
  std::size_t count = 0;
  do {
    digits[sizeof digits - ++count] = "0123456789abcdef"[value & 0xF];
    value >>= 4;
  } while (value != 0 || (count < sizeof digits && static_cast<int>(count) < min_digits));
  return Text("0x").Text(std::string_view(digits + sizeof digits - count, count));
}

SignalSafeWriter& SignalSafeWriter::FileContents(const char* path) {
  const int source = open(path, O_RDONLY | O_CLOEXEC);
  if (source < 0) return Text("(cannot open ").Text(path).Text(")\n");
  // Pending text goes out first, since read overwrites the buffer from its start.
  Flush();
  for (;;) {
    const ssize_t got = read(source, buffer_, sizeof buffer_);
    // A read interrupted by a signal is retried; end of file or an error stops.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    used_ = static_cast<std::size_t>(got);
    Flush();
  }
  close(source);
  return *this;
}

void SignalSafeWriter::Flush() {
  WriteAll(fd_, std::string_view(buffer_, used_));
  used_ = 0;
}

}  // namespace devbench::platform
