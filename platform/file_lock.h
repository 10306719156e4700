#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace devbench::platform {

// An exclusive lock on a file, held while the object lives: flock on Linux, LockFileEx on Windows.
// Programs we start never inherit it (close-on-exec, a handle that is not inheritable), and the
// system lets go of it when the process ends, however it ends. A second lock on the same file is
// refused while the first is held, in this process as in another. On Windows the lock file is
// private (the user, SYSTEM and the administrators), so no other user can hold it.
class FileLock {
 public:
  enum class State {
    Acquired,
    Busy,         // somebody else holds it
    Unavailable,  // the file cannot be opened or created
  };

  // Refuses at once when somebody else holds the lock.
  explicit FileLock(const std::filesystem::path& file);
  // Waits up to `patience` for somebody else to let go of it before it reports Busy: for locks
  // that are only held for a moment, such as around a read-modify-write of a small file.
  FileLock(const std::filesystem::path& file, std::chrono::milliseconds patience);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  State state() const { return state_; }

 private:
  std::intptr_t file_ = -1;  // the descriptor on Linux, the HANDLE on Windows
  State state_ = State::Unavailable;
};

}  // namespace devbench::platform
