#pragma once

#include <filesystem>

namespace devbench::platform {

// Process-wide fatal-signal handling. While installed, SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT
// on any thread (and std::terminate) write a report named by the local crash time,
// YYYYMMDDhhmmss.dmp, into `report_folder` using async-signal-safe calls only, then restore the
// default action and re-raise so the system's own core dump follows.
void InstallCrashHandlers(const std::filesystem::path& report_folder);
// Puts back the handlers that were there before InstallCrashHandlers.
void RestoreCrashHandlers();

}  // namespace devbench::platform
