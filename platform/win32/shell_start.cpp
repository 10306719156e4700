/*
 * Starts files through the shell and finds the Windows folder. StartInOwnFolder makes the program
 * path absolute and hands it to ShellStart with that path's parent as the working folder, while
 * WindowsFolder stands apart from both.
 */
#include "platform/win32/shell_start.h"

#include <shellapi.h>

#include <system_error>

namespace devbench::platform {

bool ShellStart(const wchar_t* verb, const std::wstring& file, const std::wstring& params, int show,
                const std::filesystem::path& folder, bool want_process, HANDLE* process) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // NOASYNC: the call may return before the shell's work is done otherwise, and a worker thread
  // or a process about to end would cut it short.
  info.fMask =
      SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI | (want_process ? SEE_MASK_NOCLOSEPROCESS : 0);
  info.lpVerb = verb;
  info.lpFile = file.c_str();
  info.lpParameters = params.empty() ? nullptr : params.c_str();
  info.lpDirectory = folder.c_str();
  info.nShow = show;
  if (!ShellExecuteExW(&info)) return false;
  // A process handle reaches the caller only when want_process asked for one; otherwise the caller
  // gets null even on success.
  if (process) *process = want_process ? info.hProcess : nullptr;
  return true;
}

bool StartInOwnFolder(const wchar_t* verb, const std::filesystem::path& program,
                      const std::wstring& params, int show, bool want_process, HANDLE* process) {
  std::error_code error;
  // A relative program resolves against the current folder, so tools\x.exe run from C:\work gets
  // C:\work\tools as its working folder.
  const std::filesystem::path full = std::filesystem::absolute(program, error);
  if (error) return false;
  return ShellStart(verb, full.native(), params, show, full.parent_path(), want_process, process);
}

std::filesystem::path WindowsFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  const UINT length = GetWindowsDirectoryW(folder, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return {};
  return std::filesystem::path(std::wstring(folder, length));
}

}  // namespace devbench::platform
