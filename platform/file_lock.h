#pragma once

#include <cstdint>
#include <filesystem>

namespace devbench::platform {

// An exclusive lock on a file, held while the object lives: flock on Linux, LockFileEx on Windows.
// Programs we start never inherit it (close-on-exec, a handle that is not inheritable), and the
// system lets go of it when the process ends, however it ends. A second lock on the same file is
// refused at once, in this process as in another.
class FileLock {
 public:
  enum class State {
    Acquired,
    Busy,         // somebody else holds it
    Unavailable,  // the file cannot be opened or created
  };

  explicit FileLock(const std::filesystem::path& file);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  State state() const { return state_; }

 private:
  std::intptr_t file_ = -1;  // the descriptor on Linux, the HANDLE on Windows
  State state_ = State::Unavailable;
};

}  // namespace devbench::platform
