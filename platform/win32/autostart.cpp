#include "platform/autostart.h"

#include <windows.h>

#include <optional>
#include <string>
#include <system_error>

#include "platform/ini_file.h"
#include "platform/win32/override_text.h"
#include "platform/win32/run_key.h"
#include "platform/win32/wide_text.h"

namespace devbench::platform {
namespace {

// The command Windows runs at logon. A path with a blank is quoted: unquoted, Windows would try
// "C:\Program.exe" first, a place any administrator-less program could have written to.
std::wstring RunCommand(const std::filesystem::path& executable) {
  const std::wstring& path = executable.native();
  const bool quote = path.find(L' ') != std::wstring::npos;
  return (quote ? L"\"" + path + L"\"" : path) + L" -hide";
}

int WriteRunValue(const std::wstring& command) {
  HKEY key = nullptr;
  const LSTATUS opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_READ | KEY_WRITE, &key);
  if (opened != ERROR_SUCCESS) return static_cast<int>(opened);
  // Switched off, the value stays with an empty text.
  const LSTATUS set =
      RegSetValueExW(key, L"devbench", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                     static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  const LSTATUS closed = RegCloseKey(key);
  return static_cast<int>(set != ERROR_SUCCESS ? set : closed);
}

int WriteRunFile(const std::filesystem::path& folder, const std::wstring& command) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return error.value();
  const std::filesystem::path file = folder / kRunFileName;
  std::optional<IniFile> ini = IniFile::TryLoad(file, &error);
  if (!ini) return error.value();
  ini->Set("Run", "devbench", Narrow(command));
  return ini->Save(file).value();
}

}  // namespace

int WriteAutostartEntry(const std::filesystem::path& executable, bool enabled) {
  const std::wstring command = enabled ? RunCommand(executable) : std::wstring();
  const std::wstring folder = OverrideText(L"DEVBENCH_AUTOSTART_DIR");
  return folder.empty() ? WriteRunValue(command) : WriteRunFile(folder, command);
}

}  // namespace devbench::platform
