#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace devbench {

// MD5 (RFC 1321), fed in pieces of any size.
class Md5 {
 public:
  using Digest = std::array<std::uint8_t, 16>;

  void Update(const void* data, std::size_t size);
  // Pads and returns the digest. The object is spent afterwards; start a new one for new data.
  Digest Final();

 private:
  void ProcessBlocks(const std::uint8_t* data, std::size_t blockCount);

  std::array<std::uint32_t, 4> state_ = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  std::uint64_t totalBytes_ = 0;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pendingBytes_ = 0;
};

// The digest as 32 lower-case hexadecimal digits.
std::string DigestHex(const Md5::Digest& digest);

// MD5 of `bytes` as 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view bytes);

// MD5 of the file's bytes as 32 lower-case hexadecimal digits. Empty when the file cannot be
// opened or a read fails part-way, so a broken read never passes for a digest.
std::string FileMd5Hex(const std::filesystem::path& file);
// The same, with the system's reason in `error` when the file could not be opened or read.
std::string FileMd5Hex(const std::filesystem::path& file, std::error_code& error);

}  // namespace devbench
