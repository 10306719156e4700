#pragma once

namespace devbench::platform {

// Where Windows finds the programs it starts for every user who logs on; devbench's value there
// is "devbench".
inline constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kRunKeyName[] =
    L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// With $DEVBENCH_AUTOSTART_DIR set, the value goes into this INI file in that folder instead
// (section "Run", key "devbench"), so that tests and portable setups leave the registry alone.
inline constexpr wchar_t kRunFileName[] = L"Run.ini";

}  // namespace devbench::platform
