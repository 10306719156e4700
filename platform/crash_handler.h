#pragma once

#include <filesystem>

namespace devbench::platform {

// Process-wide fatal-signal handling. While installed, SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT
// on any thread (and std::terminate, which also covers pure virtual calls) write one report named
// by the local crash time, YYYYMMDDhhmmss.dmp, into `report_folder` using async-signal-safe calls
// only, then restore the default action and re-raise so the system's own core dump follows.
// The report holds the signal, fault address, faulting thread, registers, a backtrace and
// /proc/self/maps. Installing again only changes the folder.
void InstallCrashHandlers(const std::filesystem::path& report_folder);
// Puts back the handlers that were there before InstallCrashHandlers.
void RestoreCrashHandlers();

// Gives the calling thread its own alternate signal stack, so that a stack overflow on it is
// reported too; without one that thread's overflow ends the process with no report (every other
// fault is still reported). InstallCrashHandlers does this for the thread that calls it; threads
// started later call it first thing. The stack is freed when the thread ends.
void PrepareThreadForCrashReports();

}  // namespace devbench::platform
