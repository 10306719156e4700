#include "platform/folders.h"

#include <windows.h>

#include <shlobj.h>

#include <string>

#include "platform/win32/override_text.h"
#include "platform/win32/run_key.h"
#include "platform/win32/wide_text.h"

namespace devbench::platform {
namespace {

std::filesystem::path KnownFolder(REFKNOWNFOLDERID id, DWORD flags) {
  PWSTR text = nullptr;
  std::filesystem::path folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, flags, nullptr, &text))) folder = text;
  CoTaskMemFree(text);
  return folder;
}

}  // namespace

// One setup only: what the Windows folders are, ProgramData and Program Files (x86). Where
// devbench keeps its own files in ProgramData it makes the folders so that only administrators
// (and the user making them) may change them (platform/shared_folders.h). The overrides put any
// of them elsewhere, as on Linux, in a process that takes them (platform/overrides.h).
InstallationSetup ResolveSetup() {
  InstallationSetup setup;
  const std::wstring app_data = OverrideText(L"DEVBENCH_COMMON_APPDATA");
  if (!app_data.empty()) {
    setup.kind = SetupKind::kPerUser;
    setup.app_data_root = app_data;
    setup.reason = "DEVBENCH_COMMON_APPDATA is set";
  } else {
    setup.kind = SetupKind::kMachineWide;
    setup.app_data_root = KnownFolder(FOLDERID_ProgramData, KF_FLAG_CREATE);
    setup.reason = "the common application-data folder";
  }
  const std::wstring program_files = OverrideText(L"DEVBENCH_PROGRAM_FILES");
  setup.program_files = program_files.empty() ? KnownFolder(FOLDERID_ProgramFilesX86, 0)
                                              : std::filesystem::path(program_files);
  const std::wstring autostart = OverrideText(L"DEVBENCH_AUTOSTART_DIR");
  setup.autostart = autostart.empty() ? std::wstring(kRunKeyName) : autostart;
  return setup;
}

std::filesystem::path CommonAppDataFolder() { return ResolveSetup().app_data_root; }

std::filesystem::path ProgramFilesFolder() { return ResolveSetup().program_files; }

std::filesystem::path AutostartFolder() { return ResolveSetup().autostart; }

std::filesystem::path DesktopFolder() { return KnownFolder(FOLDERID_Desktop, 0); }

std::filesystem::path ExecutablePath() {
  // Long-path aware systems may give more than MAX_PATH; grow until it fits.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::filesystem::path TrayProgramPath() { return ExecutablePath().parent_path() / "devbench.exe"; }

}  // namespace devbench::platform
