#include "platform/file_lock.h"

#include <windows.h>

#include "platform/win32/private_security.h"

namespace devbench::platform {

FileLock::FileLock(const std::filesystem::path& file)
    : FileLock(file, std::chrono::milliseconds::zero()) {}

FileLock::FileLock(const std::filesystem::path& file, std::chrono::milliseconds patience) {
  // LockFileEx asks for no more than a handle that may read: whoever may open the file may hold
  // the lock. It is born private, and one found is made so where we may; the folders it lies in
  // let nobody else make it first. The handle is not inheritable, so programs we start never hold
  // the lock.
  PrivateSecurity security;
  const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    security.valid() ? security.attributes() : nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  if (GetLastError() == ERROR_ALREADY_EXISTS) security.ApplyTo(file.c_str());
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
