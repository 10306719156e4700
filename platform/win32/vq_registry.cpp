#include "platform/vq_registry.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/wide_text.h"

namespace devbench::platform {

// The runtime's installer is a 32-bit program and records its folder in the 32-bit view of the
// registry (below WOW6432Node), which is the view a 32-bit devbench read without asking.
std::string ReadVqInstallDirSetting() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\tarnvale\\vq", 0, KEY_READ | KEY_WOW64_32KEY,
                    &key) != ERROR_SUCCESS) {
    return {};
  }
  // Whatever the value's type, its text up to the first NUL.
  std::wstring value(MAX_PATH, L'\0');
  DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  LSTATUS status = RegQueryValueExW(key, L"InstallDir", nullptr, nullptr,
                                    reinterpret_cast<BYTE*>(value.data()), &bytes);
  if (status == ERROR_MORE_DATA) {
    value.assign(bytes / sizeof(wchar_t) + 1, L'\0');
    status = RegQueryValueExW(key, L"InstallDir", nullptr, nullptr,
                              reinterpret_cast<BYTE*>(value.data()), &bytes);
  }
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return {};
  value.resize(std::min<std::size_t>(value.size(), bytes / sizeof(wchar_t)));
  return Narrow(value.substr(0, value.find(L'\0')));
}

}  // namespace devbench::platform
