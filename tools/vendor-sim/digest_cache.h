#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace devbench::sim {

// MD5 digests of files as 32 lower-case hex digits, computed with OpenSSL (deliberately not the
// client's own MD5, so a fault there cannot hide itself) and remembered by path, size and
// modification time, so a large catalog is read once.
class DigestCache {
 public:
  // The digest, or an empty text when the file cannot be read.
  std::string Digest(const std::filesystem::path& path);

 private:
  struct Entry {
    std::uintmax_t size;
    std::filesystem::file_time_type mtime;
    std::string md5;
  };
  std::mutex mutex_;
  std::map<std::filesystem::path, Entry> entries_;
};

}  // namespace devbench::sim
