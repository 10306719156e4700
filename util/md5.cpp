/*
 * Computes MD5 digests incrementally. Update holds a partial 64-byte block and passes whole blocks
 * to ProcessBlocks, which folds them into the four state words. Final pads through Update and
 * reads out the 16-byte digest, so it comes after the last Update. Md5Hex hashes a string at once,
 * and FileMd5Hex streams a file in 256 KB reads.
 */
#include "util/md5.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/file_stream.h"

namespace devbench {

namespace {

// MD5 defines its message words as little-endian, so the plain copy into words is right only on
// such a host.
static_assert(std::endian::native == std::endian::little,
              "the block loads below read message words in host order");

// The four round functions with the usual algebraic shortcuts: F selects c or d by b in three
// operations; G's two terms never share a bit, so it is added in two halves and the half that
// does not need b (the value computed last) can start early.
inline void StepF(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t x, std::uint32_t t, int s) {
  // E.g. with bits b=1, c=0, d=1: c^d is 1, b&1 is 1, and d^1 gives 0, which is c.
  a += (d ^ (b & (c ^ d))) + x + t;
  a = std::rotl(a, s) + b;
}

inline void StepG(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t x, std::uint32_t t, int s) {
  a += (c & ~d) + x + t;
  a += b & d;
  a = std::rotl(a, s) + b;
}

inline void StepH(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t x, std::uint32_t t, int s) {
  a += (b ^ c ^ d) + x + t;
  a = std::rotl(a, s) + b;
}

inline void StepI(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t x, std::uint32_t t, int s) {
  a += (c ^ (b | ~d)) + x + t;
  a = std::rotl(a, s) + b;
}

// A file is read in large blocks rather than 1024 bytes at a time: the digest does not depend on
// how the bytes are split, and large reads cost far fewer system calls.
constexpr std::size_t kReadBlockBytes = 256 * 1024;

// unique_ptr calls this only for a non-null stream, and it closes the file on every return below.
struct FileCloser {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};

}  // namespace

void Md5::ProcessBlocks(const std::uint8_t* data, std::size_t blockCount) {
  std::uint32_t a = state_[0];
  std::uint32_t b = state_[1];
  std::uint32_t c = state_[2];
  std::uint32_t d = state_[3];
  for (; blockCount > 0; --blockCount, data += 64) {
    std::uint32_t x[16];
    // The copy loads the words from any alignment, as the caller's buffer need not be aligned for
    // uint32_t.
    std::memcpy(x, data, sizeof x);
    // These are kept for the feed-forward at the end of the block.
    const std::uint32_t aa = a, bb = b, cc = c, dd = d;

    // Round 1 takes the words in order, and the four registers rotate their roles from step to
    // step instead of being moved.
    StepF(a, b, c, d, x[0], 0xd76aa478, 7);
    StepF(d, a, b, c, x[1], 0xe8c7b756, 12);
    StepF(c, d, a, b, x[2], 0x242070db, 17);
    StepF(b, c, d, a, x[3], 0xc1bdceee, 22);
    StepF(a, b, c, d, x[4], 0xf57c0faf, 7);
    StepF(d, a, b, c, x[5], 0x4787c62a, 12);
    StepF(c, d, a, b, x[6], 0xa8304613, 17);
    StepF(b, c, d, a, x[7], 0xfd469501, 22);
    StepF(a, b, c, d, x[8], 0x698098d8, 7);
    StepF(d, a, b, c, x[9], 0x8b44f7af, 12);
    StepF(c, d, a, b, x[10], 0xffff5bb1, 17);
    StepF(b, c, d, a, x[11], 0x895cd7be, 22);
    StepF(a, b, c, d, x[12], 0x6b901122, 7);
    StepF(d, a, b, c, x[13], 0xfd987193, 12);
    StepF(c, d, a, b, x[14], 0xa679438e, 17);
    StepF(b, c, d, a, x[15], 0x49b40821, 22);

    // Round 2 takes the words 5 apart from word 1, modulo 16: 1, 6, 11, 0, 5, ...
    StepG(a, b, c, d, x[1], 0xf61e2562, 5);
    StepG(d, a, b, c, x[6], 0xc040b340, 9);
    StepG(c, d, a, b, x[11], 0x265e5a51, 14);
    StepG(b, c, d, a, x[0], 0xe9b6c7aa, 20);
    StepG(a, b, c, d, x[5], 0xd62f105d, 5);
    StepG(d, a, b, c, x[10], 0x02441453, 9);
    StepG(c, d, a, b, x[15], 0xd8a1e681, 14);
    StepG(b, c, d, a, x[4], 0xe7d3fbc8, 20);
    StepG(a, b, c, d, x[9], 0x21e1cde6, 5);
    StepG(d, a, b, c, x[14], 0xc33707d6, 9);
    StepG(c, d, a, b, x[3], 0xf4d50d87, 14);
    StepG(b, c, d, a, x[8], 0x455a14ed, 20);
    StepG(a, b, c, d, x[13], 0xa9e3e905, 5);
    StepG(d, a, b, c, x[2], 0xfcefa3f8, 9);
    StepG(c, d, a, b, x[7], 0x676f02d9, 14);
    StepG(b, c, d, a, x[12], 0x8d2a4c8a, 20);

    // Round 3 takes them 3 apart from word 5: 5, 8, 11, 14, 1, ...
    StepH(a, b, c, d, x[5], 0xfffa3942, 4);
    StepH(d, a, b, c, x[8], 0x8771f681, 11);
    StepH(c, d, a, b, x[11], 0x6d9d6122, 16);
    StepH(b, c, d, a, x[14], 0xfde5380c, 23);
    StepH(a, b, c, d, x[1], 0xa4beea44, 4);
    StepH(d, a, b, c, x[4], 0x4bdecfa9, 11);
    StepH(c, d, a, b, x[7], 0xf6bb4b60, 16);
    StepH(b, c, d, a, x[10], 0xbebfbc70, 23);
    StepH(a, b, c, d, x[13], 0x289b7ec6, 4);
    StepH(d, a, b, c, x[0], 0xeaa127fa, 11);
    StepH(c, d, a, b, x[3], 0xd4ef3085, 16);
    StepH(b, c, d, a, x[6], 0x04881d05, 23);
    StepH(a, b, c, d, x[9], 0xd9d4d039, 4);
    StepH(d, a, b, c, x[12], 0xe6db99e5, 11);
    StepH(c, d, a, b, x[15], 0x1fa27cf8, 16);
    StepH(b, c, d, a, x[2], 0xc4ac5665, 23);

    // Round 4 takes them 7 apart from word 0: 0, 7, 14, 5, ...
    StepI(a, b, c, d, x[0], 0xf4292244, 6);
    StepI(d, a, b, c, x[7], 0x432aff97, 10);
    StepI(c, d, a, b, x[14], 0xab9423a7, 15);
    StepI(b, c, d, a, x[5], 0xfc93a039, 21);
    StepI(a, b, c, d, x[12], 0x655b59c3, 6);
    StepI(d, a, b, c, x[3], 0x8f0ccc92, 10);
    StepI(c, d, a, b, x[10], 0xffeff47d, 15);
    StepI(b, c, d, a, x[1], 0x85845dd1, 21);
    StepI(a, b, c, d, x[8], 0x6fa87e4f, 6);
    StepI(d, a, b, c, x[15], 0xfe2ce6e0, 10);
    StepI(c, d, a, b, x[6], 0xa3014314, 15);
    StepI(b, c, d, a, x[13], 0x4e0811a1, 21);
    StepI(a, b, c, d, x[4], 0xf7537e82, 6);
    StepI(d, a, b, c, x[11], 0xbd3af235, 10);
    StepI(c, d, a, b, x[2], 0x2ad7d2bb, 15);
    StepI(b, c, d, a, x[9], 0xeb86d391, 21);

    a += aa;
    b += bb;
    c += cc;
    d += dd;
  }
  state_ = {a, b, c, d};
}

void Md5::Update(const void* data, std::size_t size) {
  if (size == 0) return;
  auto bytes = static_cast<const std::uint8_t*>(data);
  // This counts every byte fed, Final's padding included, which is why Final reads the message
  // length before it pads.
  totalBytes_ += size;
  // A held partial block is completed first: with 60 bytes held and 10 new, 4 complete it, it is
  // hashed, and the other 6 continue below.
  if (pendingBytes_ > 0) {
    const std::size_t take = std::min(size, pending_.size() - pendingBytes_);
    std::memcpy(pending_.data() + pendingBytes_, bytes, take);
    pendingBytes_ += take;
    bytes += take;
    size -= take;
    if (pendingBytes_ < pending_.size()) return;
    ProcessBlocks(pending_.data(), 1);
    pendingBytes_ = 0;
  }
  // Whole blocks are hashed straight from the caller's buffer.
  ProcessBlocks(bytes, size / 64);
  bytes += size / 64 * 64;
  size %= 64;
  // At most 63 bytes stay held, either for the next call or for Final.
  std::memcpy(pending_.data(), bytes, size);
  pendingBytes_ = size;
}

Md5::Digest Md5::Final() {
  const std::uint64_t bitLength = totalBytes_ * 8;
  // One 0x80 byte, zeros up to 56 bytes into a block, then the bit length little-endian.
  std::uint8_t padding[72] = {0x80};
  // E.g. 55 held bytes take 1 padding byte plus the length, making one block. 56 take 64 plus the
  // length, making two blocks of 128 bytes, which is why the padding has 72 bytes.
  const std::size_t padBytes = (pendingBytes_ < 56 ? 56 : 120) - pendingBytes_;
  // E.g. a 3-byte message has bit length 24, written as 0x18 followed by seven zero bytes.
  for (int i = 0; i < 8; ++i) {
    padding[padBytes + i] = static_cast<std::uint8_t>(bitLength >> (8 * i));
  }
  // The padded total is a multiple of 64, so every byte is hashed and none stays held.
  Update(padding, padBytes + 8);

  Digest digest;
  for (std::size_t i = 0; i < state_.size(); ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      digest[i * 4 + j] = static_cast<std::uint8_t>(state_[i] >> (8 * j));
    }
  }
  return digest;
}

std::string DigestHex(const Md5::Digest& digest) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (const std::uint8_t byte : digest) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0F]);
  }
  return hex;
}

std::string Md5Hex(std::string_view bytes) {
  Md5 md5;
  md5.Update(bytes.data(), bytes.size());
  return DigestHex(md5.Final());
}

std::string FileMd5Hex(const std::filesystem::path& file) {
  std::error_code ignored;
  return FileMd5Hex(file, ignored);
}

std::string FileMd5Hex(const std::filesystem::path& file, std::error_code& error) {
  error.clear();
  const std::unique_ptr<std::FILE, FileCloser> stream(platform::OpenFileStream(file, "rb"));
  if (!stream) {
    error = {errno, std::generic_category()};
    return {};
  }
  // The reads below are large already; the stream's own buffer would only add a copy.
  std::setvbuf(stream.get(), nullptr, _IONBF, 0);
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kReadBlockBytes);
  Md5 md5;
  // errno is reset so that a nonzero value after the loop comes from the reads.
  errno = 0;
  for (;;) {
    const std::size_t got = std::fread(buffer.get(), 1, kReadBlockBytes, stream.get());
    md5.Update(buffer.get(), got);
    // A short read means end of file or a failure. A file whose size is an exact multiple of the
    // block ends with a read of 0 bytes, which Update ignores.
    if (got < kReadBlockBytes) break;
  }
  if (std::ferror(stream.get())) {
    // ferror tells a failure apart from the end of the file, and EIO is used when the failed read
    // left errno at 0.
    error = {errno != 0 ? errno : EIO, std::generic_category()};
    return {};
  }
  return DigestHex(md5.Final());
}

}  // namespace devbench
