// A Windows program that stands in for one of the SDK's programs in the Windows tests and the
// demo under Wine: it appends how it was called, "<path below the tree> <arguments>", to the file
// named by DEVBENCH_RECORD_FILE, or else to calls.log at the root of the tree it was installed
// into; with DEVBENCH_RECORD_WORKING_FOLDER set, " in <its working folder>" follows. Which program
// it stands for is written after its image (records_as.h).
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/test-recorder/records_as.h"

namespace {

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(size > 0 ? static_cast<size_t>(size) : 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  utf8.resize(utf8.size() - 1);
  return utf8;
}

std::wstring OwnPath() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

std::string ReadWholeFile(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char block[65536];
  DWORD got = 0;
  while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) bytes.append(block, got);
  CloseHandle(file);
  return bytes;
}

// The value on the last line that starts with `key`, or "" when the file carries none.
std::string TrailerValue(const std::string& bytes, std::string_view key) {
  const std::string marker = "\n" + std::string(key);
  const size_t at = bytes.rfind(marker);
  if (at == std::string::npos) return {};
  const size_t start = at + marker.size();
  const size_t end = bytes.find('\n', start);
  return bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::wstring LogFile(const std::wstring& self, const std::string& rel) {
  wchar_t named[32768];
  const DWORD length = GetEnvironmentVariableW(L"DEVBENCH_RECORD_FILE", named, 32768);
  if (length > 0 && length < 32768) return named;
  std::wstring root = self.substr(0, self.find_last_of(L"\\/") + 1);
  for (const char c : rel) {
    if (c == '/') root += L"..\\";
  }
  return root + L"calls.log";
}

}  // namespace

int main() {
  const std::wstring self = OwnPath();
  const std::string bytes = ReadWholeFile(self);
  const int status = std::atoi(TrailerValue(bytes, devbench::recorder::kExitsWith).c_str());
  const std::string rel = TrailerValue(bytes, devbench::recorder::kRecordsAs);
  if (rel.empty()) return status;

  std::string line = rel;
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; args && i < count; ++i) line += " " + Utf8(args[i]);
  if (args) LocalFree(args);
  if (GetEnvironmentVariableW(L"DEVBENCH_RECORD_WORKING_FOLDER", nullptr, 0) > 0) {
    wchar_t folder[32768];
    const DWORD length = GetCurrentDirectoryW(32768, folder);
    line += " in " + Utf8(length > 0 && length < 32768 ? folder : L"?");
  }
  line += "\n";

  // Appending writes land whole, so programs started together keep their lines apart.
  const HANDLE log = CreateFileW(LogFile(self, rel).c_str(), FILE_APPEND_DATA,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  const bool ok = WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
                  written == line.size();
  CloseHandle(log);
  return ok ? status : 1;
}
