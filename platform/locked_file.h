#pragma once

#include <filesystem>
#include <string_view>

namespace devbench::platform {

// A file this process appends to while others may only read it: an exclusive advisory lock
// (flock) is taken on open, so a second open fails while we hold it, in another process or in
// this one. The descriptor is close-on-exec: programs we start do not inherit the lock.
class LockedFile {
 public:
  LockedFile() = default;
  ~LockedFile();
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  // Opens (creating it when missing) and locks; false when either fails, leaving it closed.
  bool Open(const std::filesystem::path& file);
  bool IsOpen() const { return fd_ >= 0; }
  // Appends at the end of the file; false when not every byte was written.
  bool Append(std::string_view bytes);
  void Close();

 private:
  int fd_ = -1;
};

}  // namespace devbench::platform
