#include "platform/single_instance.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/win32/unique_handle.h"

namespace devbench::platform {
namespace {

std::atomic<HANDLE> g_mutex{nullptr};

// Waits at most until `deadline` for an overlapped operation; cancels it when time is up.
bool Finish(HANDLE pipe, OVERLAPPED& operation, std::chrono::steady_clock::time_point deadline,
            DWORD* transferred) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  const DWORD wait = static_cast<DWORD>(std::max<std::int64_t>(left.count(), 0));
  if (WaitForSingleObject(operation.hEvent, wait) != WAIT_OBJECT_0) {
    CancelIoEx(pipe, &operation);
    GetOverlappedResult(pipe, &operation, transferred, TRUE);
    return false;
  }
  return GetOverlappedResult(pipe, &operation, transferred, FALSE) != FALSE;
}

// An overlapped read or write of `bytes` done by `start`, waited for until `deadline`.
template <typename Start>
bool Transfer(HANDLE pipe, std::chrono::steady_clock::time_point deadline, DWORD* transferred,
              Start start) {
  const UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event.valid()) return false;
  OVERLAPPED operation{};
  operation.hEvent = event.get();
  if (start(&operation)) return GetOverlappedResult(pipe, &operation, transferred, FALSE) != FALSE;
  if (GetLastError() != ERROR_IO_PENDING) return false;
  return Finish(pipe, operation, deadline, transferred);
}

// Connects to the pipe, waiting while the server's instances are all busy.
UniqueHandle Connect(const std::wstring& pipe, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    HANDLE handle = CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return UniqueHandle(handle);
    if (GetLastError() != ERROR_PIPE_BUSY) return UniqueHandle();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !WaitNamedPipeW(pipe.c_str(), static_cast<DWORD>(left.count()))) {
      return UniqueHandle();
    }
  }
}

}  // namespace

// Windows has names for both: the mutex "TARNDEVBENCH", which lives in the session's namespace,
// and a named pipe for the running instance, which does not, so its name carries the session.
std::filesystem::path SingleInstanceLockFile() { return L"TARNDEVBENCH"; }

std::filesystem::path FrameSocketPath() {
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  return L"\\\\.\\pipe\\TARNDEVBENCHMAINFRAME-" + std::to_wstring(session);
}

InstanceLock AcquireSingleInstanceLock(const std::filesystem::path& lockFile) {
  if (HoldsSingleInstanceLock()) return InstanceLock::Acquired;
  // A backslash would name a namespace in a mutex name; a path given here names the mutex with
  // forward slashes instead.
  std::wstring name = lockFile.native();
  std::replace(name.begin(), name.end(), L'\\', L'/');
  // Not inheritable: a program we start must not keep it alive after we end. The system closes
  // it when the process ends, however it ends.
  const HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
  if (!mutex) return InstanceLock::Unavailable;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return InstanceLock::HeldElsewhere;
  }
  g_mutex.store(mutex);
  return InstanceLock::Acquired;
}

void ReleaseSingleInstanceLock() {
  // The exchange makes exactly one caller the one that closes, whichever thread comes first.
  // Closing the last handle removes the mutex, owned or not, so no ReleaseMutex on the thread
  // that created it is needed.
  const HANDLE mutex = g_mutex.exchange(nullptr);
  if (mutex) CloseHandle(mutex);
}

bool HoldsSingleInstanceLock() { return g_mutex.load() != nullptr; }

bool SendToRunningInstance(const std::filesystem::path& socketPath, std::string_view line,
                           std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const UniqueHandle pipe = Connect(socketPath.native(), deadline);
  if (!pipe.valid()) return false;
  const std::string message = std::string(line) + "\n";
  DWORD sent = 0;
  const bool written = Transfer(pipe.get(), deadline, &sent, [&](OVERLAPPED* operation) {
    return WriteFile(pipe.get(), message.data(), static_cast<DWORD>(message.size()), nullptr,
                     operation) != FALSE;
  });
  if (!written || sent != message.size()) return false;
  // The running instance closes its end once it has handled the line: reads then fail with a
  // broken pipe. Anything it sends before is dropped.
  char discard[256];
  DWORD got = 0;
  while (Transfer(pipe.get(), deadline, &got,
                  [&](OVERLAPPED* operation) {
                    return ReadFile(pipe.get(), discard, sizeof discard, nullptr, operation) !=
                           FALSE;
                  }) &&
         got > 0) {
  }
  return true;
}

}  // namespace devbench::platform
