#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace devbench::platform {

// A file this process appends to while others may only read it, so a second open fails while we
// hold it, in another process or in this one: on Linux an exclusive advisory lock (flock) taken
// on open, on Windows the share mode (readers only). Programs we start do not inherit it.
class LockedFile {
 public:
  LockedFile() = default;
  ~LockedFile();
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  // Opens (creating it when missing) and locks; false when either fails, leaving it closed.
  bool Open(const std::filesystem::path& file);
  bool IsOpen() const { return file_ != kNoFile; }
  // Appends at the end of the file; false when not every byte was written.
  bool Append(std::string_view bytes);
  void Close();

 private:
  // The descriptor on Linux, the HANDLE on Windows, whose INVALID_HANDLE_VALUE is -1 too.
  static constexpr std::intptr_t kNoFile = -1;
  std::intptr_t file_ = kNoFile;
};

}  // namespace devbench::platform
