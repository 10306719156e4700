#include <windows.h>

#include <cstdlib>

#include "tests/support/environment.h"

namespace devbench::test {

// The C runtime's copy and the system's (GetEnvironmentVariableW) change together.
void SetEnv(const std::string& name, const std::string& value) {
  _putenv_s(name.c_str(), value.c_str());
}

// An empty value removes the variable.
void UnsetEnv(const std::string& name) { _putenv_s(name.c_str(), ""); }

// Wine's own kernel32 export; a real Windows has none.
std::optional<std::string> LinuxPathOf(const std::filesystem::path& path) {
  using Convert = char*(CDECL*)(const wchar_t*);
  static const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* linux_path = convert ? convert(path.c_str()) : nullptr;
  if (!linux_path) return std::nullopt;
  std::string result(linux_path);
  HeapFree(GetProcessHeap(), 0, linux_path);
  // Drive C: is the prefix's dosdevices/c:, a link to its drive_c: a name with "c:" in the middle
  // is no name a Linux user would write.
  const std::string drive = "/dosdevices/c:/";
  if (const std::size_t at = result.find(drive); at != std::string::npos) {
    result.replace(at, drive.size(), "/drive_c/");
  }
  return result;
}

}  // namespace devbench::test
