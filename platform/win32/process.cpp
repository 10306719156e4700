#include "platform/process.h"

#include <windows.h>

#include "platform/win32/shell_start.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace devbench::platform {

// A program we start and do not wait for is one the user sees (a replaced program, an updater).
bool StartProgram(const std::filesystem::path& program, const std::string& params) {
  return ShellStart(L"open", program.native(), Widen(params), SW_SHOWNORMAL, false, nullptr);
}

// Programs we wait for are installers and the files an update runs: hidden.
std::optional<int> RunProgramAndWait(const std::filesystem::path& program,
                                     const std::string& params) {
  HANDLE raw = nullptr;
  if (!ShellStart(L"open", program.native(), Widen(params), SW_HIDE, true, &raw)) {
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

// The shell's own handler for the document, folder or address; it has done its part once the
// call returns.
bool OpenWithDesktop(const std::string& target) {
  return ShellStart(L"open", Widen(target), L"", SW_SHOWNORMAL, false, nullptr);
}

}  // namespace devbench::platform
