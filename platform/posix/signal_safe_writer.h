#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace devbench::platform {

// Formats text into a fixed buffer and writes it with write(2) only, so a signal handler may use
// it: no allocation, no stdio, no locale. Output that cannot be written is dropped.
class SignalSafeWriter {
 public:
  explicit SignalSafeWriter(int fd) : fd_(fd) {}
  ~SignalSafeWriter() { Flush(); }
  SignalSafeWriter(const SignalSafeWriter&) = delete;
  SignalSafeWriter& operator=(const SignalSafeWriter&) = delete;

  SignalSafeWriter& Text(std::string_view text);
  SignalSafeWriter& Decimal(std::int64_t value);
  // "0x" and at least `min_digits` lower-case hex digits.
  SignalSafeWriter& Hex(std::uint64_t value, int min_digits = 1);
  // The whole content of the file at `path`, read with read(2).
  SignalSafeWriter& FileContents(const char* path);
  void Flush();

 private:
  int fd_;
  char buffer_[1024];
  std::size_t used_ = 0;
};

}  // namespace devbench::platform
