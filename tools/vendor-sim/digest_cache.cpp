/*
 * Computes lowercase hex MD5 digests of files with OpenSSL's EVP interface and caches them per
 * path. The file's size and modification time are stored with each digest, so a changed file is
 * read again. An empty string means the file could not be inspected or read. The mutex guards only
 * the cache map, and hashing runs unlocked.
 */
#include "tools/vendor-sim/digest_cache.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <vector>

namespace devbench::sim {
namespace {

std::optional<std::string> Md5OfFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) == 1;
  // Reads in 1 MiB blocks, so large files are hashed without being loaded whole.
  std::vector<unsigned char> block(1 << 20);
  ssize_t n = 0;
  while (ok && (n = ::read(fd, block.data(), block.size())) > 0) {
    ok = EVP_DigestUpdate(ctx.get(), block.data(), static_cast<std::size_t>(n)) == 1;
  }
  // n is 0 only at end of file; a read error (-1) fails the digest.
  ok = ok && n == 0;
  ::close(fd);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!ok || EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // Each byte becomes two hex digits, high nibble first: 0x3A gives "3a".
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0x0F]);
  }
  return hex;
}

}  // namespace

std::string DigestCache::Digest(const std::filesystem::path& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  const auto mtime = std::filesystem::last_write_time(path, ec);
  if (ec) return {};
  {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(path);
    // A size or mtime mismatch means the file changed, so it is hashed again and the entry
    // replaced below.
    if (it != entries_.end() && it->second.size == size && it->second.mtime == mtime) {
      return it->second.md5;
    }
  }
  // Digest outside the lock: two threads may both compute a new file, which is only wasted work.
  std::optional<std::string> md5 = Md5OfFile(path);
  if (!md5) return {};
  std::lock_guard lock(mutex_);
  entries_[path] = Entry{size, mtime, *md5};
  return *md5;
}

}  // namespace devbench::sim
