#include "platform/process.h"

#include <windows.h>

#include "platform/win32/shell_start.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace devbench::platform {

// A program we start and do not wait for is one the user sees (a replaced program, an updater).
bool StartProgram(const std::filesystem::path& program, const std::string& params) {
  return StartInOwnFolder(L"open", program, Widen(params), SW_SHOWNORMAL, false, nullptr);
}

// Programs we wait for are installers and the files an update runs: hidden.
std::optional<int> RunProgramAndWait(const std::filesystem::path& program,
                                     const std::string& params) {
  HANDLE raw = nullptr;
  if (!StartInOwnFolder(L"open", program, Widen(params), SW_HIDE, true, &raw)) {
    return std::nullopt;
  }
  // No handle: the shell handed the file to a program already running; there is nothing to
  // wait for and no exit code.
  const UniqueHandle process(raw);
  if (!process.valid()) return std::nullopt;
  DWORD code = 0;
  if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process.get(), &code)) {
    return std::nullopt;
  }
  return static_cast<int>(code);
}

// Windows runs Windows programs itself.
ToolStart StartTool(const std::filesystem::path& program, const std::string& params) {
  return StartProgram(program, params) ? ToolStart::kStarted : ToolStart::kFailed;
}

ProgramWait RunProgramUnlessAbandoned(const std::filesystem::path& program,
                                      const std::string& params, const std::atomic<bool>* abandon) {
  HANDLE raw = nullptr;
  // A console program of its own gets no Ctrl+C of ours: it runs hidden, without our console.
  if (!StartInOwnFolder(L"open", program, Widen(params), SW_HIDE, true, &raw)) return {};
  const UniqueHandle process(raw);
  if (!process.valid()) return {ProgramWait::End::NoStatus, 0};
  // A short program ends within the first few looks; a long one is looked at ten times a second.
  DWORD pause = 1;
  for (;;) {
    const DWORD waited = WaitForSingleObject(process.get(), pause);
    if (waited == WAIT_OBJECT_0) break;
    if (waited != WAIT_TIMEOUT) return {ProgramWait::End::NoStatus, 0};
    if (abandon && abandon->load()) return {ProgramWait::End::Abandoned, 0};
    pause = pause * 2 > 100 ? 100 : pause * 2;
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process.get(), &code)) return {ProgramWait::End::NoStatus, 0};
  return {ProgramWait::End::Exited, static_cast<int>(code)};
}

// The shell's own handler for the document, folder or address; it has done its part once the
// call returns. Whatever program that is works in the Windows folder, never in ours.
bool OpenWithDesktop(const std::string& target) {
  return ShellStart(L"open", Widen(target), L"", SW_SHOWNORMAL, WindowsFolder(), false, nullptr);
}

}  // namespace devbench::platform
