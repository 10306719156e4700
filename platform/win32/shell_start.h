#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace devbench::platform {

// Starts `file` through the shell (ShellExecuteExW) with `verb` ("open", "runas"), the
// parameter text as it is and the show command `show`, without any message box of the shell's
// own. The process handle when the shell made one and `want_process` asks for it (the caller
// closes it); null otherwise. False when it could not be started (GetLastError says why).
bool ShellStart(const wchar_t* verb, const std::wstring& file, const std::wstring& params, int show,
                bool want_process, HANDLE* process);

}  // namespace devbench::platform
