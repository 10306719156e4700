#include "platform/single_instance.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

namespace devbench::platform {
namespace {

std::atomic<HANDLE> g_mutex{nullptr};

}  // namespace

// Windows has names for both: the session's mutex "TARNDEVBENCH", and the class of the running
// instance's frame window (platform/frame_window.h), "TARNDEVBENCHMAINFRAME".
std::filesystem::path SingleInstanceLockFile() { return L"TARNDEVBENCH"; }

std::filesystem::path FrameSocketPath() { return L"TARNDEVBENCHMAINFRAME"; }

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
  const HWND frame = FindWindowW(socketPath.c_str(), nullptr);
  if (!frame) return false;
  // The running instance is to bring its window to the front, which Windows lets only the
  // process the user is working with, this one, allow.
  DWORD owner = 0;
  GetWindowThreadProcessId(frame, &owner);
  AllowSetForegroundWindow(owner);
  UINT message = 0;
  COPYDATASTRUCT activate{};
  LPARAM argument = 0;
  if (line == "activate") {
    // A copy-data request with dwData 1 and no data.
    activate.dwData = 1;
    message = WM_COPYDATA;
    argument = reinterpret_cast<LPARAM>(&activate);
  } else if (line == "start-runtime-updater") {
    message = 0x0408;
  } else {
    return false;
  }
  // With a time limit, so that a running instance that hangs cannot hang this one too.
  DWORD_PTR ignored = 0;
  return SendMessageTimeoutW(frame, message, 0, argument, SMTO_NORMAL,
                             static_cast<UINT>(timeout.count()), &ignored) != 0;
}

}  // namespace devbench::platform
