#pragma once

#include <cstdint>
#include <filesystem>

namespace devbench::test {

// A file system of `bytes` (a tmpfs) mounted on `folder` while the object lives, to play a full
// disk. Mounting needs root rights on Linux, and Windows has no such file system; without one
// Mounted() is false and the caller skips.
class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& folder, std::uint64_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }

  // Takes every byte that is left, so the next write fails with "No space left on device".
  void Fill() const;

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
};

}  // namespace devbench::test
