#pragma once

#include <filesystem>

namespace devbench::platform {

// Process-wide crash reports, named by the local crash time, YYYYMMDDhhmmss.dmp, in
// `report_folder`. Installing again only changes the folder.
//
// Linux: SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT on any thread (and std::terminate, which
// also covers pure virtual calls) write a text report using async-signal-safe calls only, then
// restore the default action and re-raise so the system's own core dump follows. The report holds
// the signal, fault address, faulting thread, registers, a backtrace and /proc/self/maps.
//
// Windows: the unhandled-exception filter (SetUnhandledExceptionFilter) writes a minidump of the
// threads, their stacks and the modules, not the whole memory (MiniDumpWriteDump), readable by the
// user, SYSTEM and the administrators alone, for any exception no code handles, on any thread;
// std::terminate (uncaught C++ exceptions, pure virtual calls), abort() and the C runtime's
// invalid-parameter errors raise exceptions of their own that end there too. With the dump
// written the process ends without the system's error report; without it the system's handling
// goes on.
void InstallCrashHandlers(const std::filesystem::path& report_folder);
// Puts back the handlers that were there before InstallCrashHandlers.
void RestoreCrashHandlers();

// Gives the calling thread room to report its own stack overflow: an alternate signal stack on
// Linux (freed when the thread ends), a stack guarantee on Windows (SetThreadStackGuarantee);
// without it that thread's overflow ends the process with no report (every other fault is still
// reported). InstallCrashHandlers does this for the thread that calls it; threads started later
// call it first thing.
void PrepareThreadForCrashReports();

}  // namespace devbench::platform
