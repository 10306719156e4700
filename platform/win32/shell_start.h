#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace devbench::platform {

// Starts `file` through the shell (ShellExecuteExW) with `verb` ("open", "runas"), the
// parameter text as it is, the show command `show` and `folder` as its working folder, without
// any message box of the shell's own. The process handle when the shell made one and
// `want_process` asks for it (the caller closes it); null otherwise. False when it could not be
// started (GetLastError says why).
bool ShellStart(const wchar_t* verb, const std::wstring& file, const std::wstring& params, int show,
                const std::filesystem::path& folder, bool want_process, HANDLE* process);

// Starts the program `program` as ShellStart does, in its own folder: a program never works in
// the folder we happen to be in, which anybody may have made (the root of drive C: is one), nor
// finds its libraries there.
bool StartInOwnFolder(const wchar_t* verb, const std::filesystem::path& program,
                      const std::wstring& params, int show, bool want_process, HANDLE* process);

// The Windows folder (GetWindowsDirectoryW), where Explorer lies and which only administrators
// may change; empty when the system does not say.
std::filesystem::path WindowsFolder();

}  // namespace devbench::platform
