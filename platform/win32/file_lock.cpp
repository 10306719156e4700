#include "platform/file_lock.h"

#include <windows.h>

namespace devbench::platform {

FileLock::FileLock(const std::filesystem::path& file) {
  // The handle is not inheritable, so programs we start never hold the lock.
  const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  // A lock belongs to the handle: a second handle is refused, in this process as in another.
  OVERLAPPED whole_file{};
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                  MAXDWORD, &whole_file)) {
    if (GetLastError() == ERROR_LOCK_VIOLATION) state_ = State::Busy;
    CloseHandle(handle);
    return;
  }
  file_ = reinterpret_cast<std::intptr_t>(handle);
  state_ = State::Acquired;
}

// Closing the handle lets go of the lock, as the system does when the process ends.
FileLock::~FileLock() {
  if (state_ == State::Acquired) CloseHandle(reinterpret_cast<HANDLE>(file_));
}

}  // namespace devbench::platform
