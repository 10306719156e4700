#include "platform/common/process_id.h"

#include <windows.h>

#include "platform/win32/unique_handle.h"

namespace devbench::platform {

std::uint64_t OwnProcessId() { return GetCurrentProcessId(); }

bool ProcessHasEnded(std::uint64_t pid) {
  const UniqueHandle process(
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
  // No process has that id any more; one we may not open (another user's) runs.
  if (!process.valid()) return GetLastError() == ERROR_INVALID_PARAMETER;
  // A process that ended but whose handle somebody still holds.
  return WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
}

}  // namespace devbench::platform
