#include "platform/privileges.h"

#include <windows.h>

#include "platform/win32/unique_handle.h"

namespace devbench::platform {

// What administrator rights grant on Windows (ProgramData, Program Files, HKLM) comes with an
// elevated token, whichever gate asks; an administrator started without elevation has not got
// it.
bool IsRunningAsAdmin(const std::string& /*install_path*/, AdminGate /*gate*/) {
  if (!IsVistaOrLater()) return true;  // without user account control every user counts
  return RunsElevated();
}

bool RunsElevated() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
  const UniqueHandle token(raw);
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  return GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
         size == sizeof elevation && elevation.TokenIsElevated != 0;
}

bool IsVistaOrLater() {
  // GetVersionExW would do, but it is deprecated; asking whether 6.0 is reached is its successor.
  OSVERSIONINFOEXW wanted{};
  wanted.dwOSVersionInfoSize = sizeof wanted;
  wanted.dwMajorVersion = 6;
  const DWORDLONG condition = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
  return VerifyVersionInfoW(&wanted, VER_MAJORVERSION, condition) != FALSE;
}

// Looked up at run time: systems before Vista lack the function (and the filter).
bool AllowWindowMessage(unsigned message, bool add) {
  const HMODULE user32 = LoadLibraryW(L"user32.dll");
  if (!user32) return false;
  using ChangeFilter = BOOL(WINAPI*)(UINT, DWORD);
  const auto change = reinterpret_cast<ChangeFilter>(
      reinterpret_cast<void (*)()>(GetProcAddress(user32, "ChangeWindowMessageFilter")));
  const bool changed = change && change(message, add ? MSGFLT_ADD : MSGFLT_REMOVE);
  FreeLibrary(user32);
  return changed;
}

}  // namespace devbench::platform
