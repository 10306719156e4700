#include "platform/win32/shell_start.h"

#include <shellapi.h>

namespace devbench::platform {

bool ShellStart(const wchar_t* verb, const std::wstring& file, const std::wstring& params, int show,
                bool want_process, HANDLE* process) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // NOASYNC: the call may return before the shell's work is done otherwise, and a worker thread
  // or a process about to end would cut it short.
  info.fMask =
      SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI | (want_process ? SEE_MASK_NOCLOSEPROCESS : 0);
  info.lpVerb = verb;
  info.lpFile = file.c_str();
  info.lpParameters = params.empty() ? nullptr : params.c_str();
  info.nShow = show;
  if (!ShellExecuteExW(&info)) return false;
  if (process) *process = want_process ? info.hProcess : nullptr;
  return true;
}

}  // namespace devbench::platform
