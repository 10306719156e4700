#include <windows.h>

#include "tests/support/vq_runtime.h"

namespace devbench::test {

// Stores installDir as the InstallDir string under HKLM Software\tarnvale\vq in the 32-bit
// registry view, or deletes that value when empty; the first argument goes unused.
void RecordVqRuntime(const std::filesystem::path&, const std::filesystem::path& installDir) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\tarnvale\\vq", 0, nullptr, 0,
                      KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  const std::wstring& value = installDir.native();
  if (value.empty()) {
    RegDeleteValueW(key, L"InstallDir");
  } else {
    // The byte count includes the terminating wide null.
    RegSetValueExW(key, L"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  RegCloseKey(key);
}

}  // namespace devbench::test
