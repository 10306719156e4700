#include "platform/file_lock.h"

#include <windows.h>

namespace devbench::platform {

FileLock::FileLock(const std::filesystem::path& file)
    : FileLock(file, std::chrono::milliseconds::zero()) {}

FileLock::FileLock(const std::filesystem::path& file, std::chrono::milliseconds patience) {
  // The handle is not inheritable, so programs we start never hold the lock.
  const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  // A lock belongs to the handle: a second handle is refused, in this process as in another.
  // Failing at once and asking again keeps the wait bounded, which a blocking LockFileEx is not.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    OVERLAPPED whole_file{};
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                   MAXDWORD, &whole_file)) {
      break;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION || std::chrono::steady_clock::now() >= deadline) {
      if (error == ERROR_LOCK_VIOLATION) state_ = State::Busy;
      CloseHandle(handle);
      return;
    }
    Sleep(1);
  }
  file_ = reinterpret_cast<std::intptr_t>(handle);
  state_ = State::Acquired;
}

// Closing the handle lets go of the lock, as the system does when the process ends.
FileLock::~FileLock() {
  if (state_ == State::Acquired) CloseHandle(reinterpret_cast<HANDLE>(file_));
}

}  // namespace devbench::platform
