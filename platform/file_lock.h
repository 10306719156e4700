#pragma once

#include <filesystem>

namespace devbench::platform {

// An exclusive advisory lock (flock) on a file, held while the object lives. The file is opened
// close-on-exec, so programs we start never inherit the lock, and the kernel lets go of it when
// the process ends, however it ends. A second lock on the same file is refused at once, in this
// process as in another.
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
  int fd_ = -1;
  State state_ = State::Unavailable;
};

}  // namespace devbench::platform
