#include "platform/crash_handler.h"

#include <windows.h>

#include <dbghelp.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cwchar>
#include <exception>
#include <system_error>

#include "platform/common/report_name.h"
#include "platform/win32/private_security.h"
#include "platform/win32/unique_handle.h"

namespace devbench::platform {
namespace {

// Our own exception codes (customer bit set) for the faults that are no system exception, so
// that they reach the unhandled-exception filter like an access violation does.
constexpr DWORD kInvalidParameter = 0xE0DB0001;
constexpr DWORD kTerminate = 0xE0DB0002;
constexpr DWORD kAbort = 0xE0DB0003;
// What GCC's unwinder raises for a C++ throw. One that nobody catches comes to the filter first;
// it must go on, so that the C++ runtime calls std::terminate, which reports it.
constexpr DWORD kGccThrow = 0x20474343;
constexpr DWORD kGccUnwind = 0x21474343;
// Room left on a thread's stack after an overflow, for the filter and the dump writer.
constexpr ULONG kStackGuarantee = 64 * 1024;

struct CrashState {
  wchar_t folder[32768] = {};
  std::size_t folder_length = 0;  // 0: nowhere to write reports
  LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;
  _invalid_parameter_handler previous_invalid_parameter = nullptr;
  std::terminate_handler previous_terminate = nullptr;
  void (*previous_abort)(int) = SIG_DFL;
  bool installed = false;
};
CrashState g_state;

// The thread writing the report, 0 while none is.
std::atomic<DWORD> g_reporter{0};

// True for the first thread to crash: it writes the report. A thread that crashes while another
// one writes waits for the process to end; the writer itself crashing again gets false.
bool ClaimReport() {
  const DWORD self = GetCurrentThreadId();
  DWORD expected = 0;
  if (g_reporter.compare_exchange_strong(expected, self)) return true;
  if (expected == self) return false;
  for (;;) Sleep(INFINITE);
}

// <folder>\YYYYMMDDhhmmss.dmp by the local time of the crash; two crashes in one second share it.
bool ReportPath(wchar_t (&path)[32768 + 20]) {
  if (g_state.folder_length == 0) return false;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const ReportName name =
      FormatReportName({now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond});
  std::wmemcpy(path, g_state.folder, g_state.folder_length);
  path[g_state.folder_length] = L'\\';
  for (std::size_t i = 0; i < name.size(); ++i) {
    path[g_state.folder_length + 1 + i] = static_cast<wchar_t>(name[i]);
  }
  return true;
}

// The access list of a report, made when the handlers are installed: the filter runs where
// making it may no longer work.
PrivateSecurity& ReportSecurity() {
  static PrivateSecurity security;
  return security;
}

// What a report holds: the threads with their stacks and the faulting thread's context, and the
// modules, which is what finding the fault takes. Not the whole memory: that holds the developer's
// tokens and any password typed.
constexpr auto kDumpType = static_cast<MINIDUMP_TYPE>(MiniDumpNormal | MiniDumpWithThreadInfo |
                                                      MiniDumpWithUnloadedModules);

// A minidump born private (as config.ini is), or none where it cannot be: the report folder is
// shared by every user of the machine.
bool WriteDump(EXCEPTION_POINTERS* exception) {
  static wchar_t path[32768 + 20];
  if (!ReportPath(path) || !ReportSecurity().valid()) return false;
  const UniqueHandle file(CreateFileW(path, GENERIC_WRITE, 0, ReportSecurity().attributes(),
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  MINIDUMP_EXCEPTION_INFORMATION info{};
  info.ThreadId = GetCurrentThreadId();
  info.ExceptionPointers = exception;
  info.ClientPointers = TRUE;
  return MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file.get(), kDumpType,
                           exception ? &info : nullptr, nullptr, nullptr) != FALSE;
}

// EXCEPTION_EXECUTE_HANDLER ends the process without the system's error report once the dump
// is written; without one the system's own crash handling goes on.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
  const DWORD code = exception->ExceptionRecord->ExceptionCode;
  if ((code == kGccThrow || code == kGccUnwind) &&
      !(exception->ExceptionRecord->ExceptionFlags & EXCEPTION_NONCONTINUABLE)) {
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  if (!ClaimReport()) return EXCEPTION_CONTINUE_SEARCH;
  return WriteDump(exception) ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
}

[[noreturn]] void RaiseFault(DWORD code) {
  RaiseException(code, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  std::abort();  // not reached: a non-continuable exception does not return
}

// A C runtime function given a bad argument (a string copy into a too small buffer).
void OnInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, uintptr_t) {
  RaiseFault(kInvalidParameter);
}

// An uncaught C++ exception, and a pure virtual call, which GCC's runtime turns into one.
[[noreturn]] void OnTerminate() { RaiseFault(kTerminate); }

extern "C" void OnAbort(int) { RaiseFault(kAbort); }

}  // namespace

void PrepareThreadForCrashReports() {
  ULONG size = kStackGuarantee;
  SetThreadStackGuarantee(&size);
}

void InstallCrashHandlers(const std::filesystem::path& report_folder) {
  // The filter may run after the working folder changed.
  std::error_code error;
  const std::wstring folder = std::filesystem::absolute(report_folder, error).native();
  g_state.folder_length = 0;
  if (!error && !folder.empty() && folder.size() < std::size(g_state.folder)) {
    std::wmemcpy(g_state.folder, folder.c_str(), folder.size() + 1);
    g_state.folder_length = folder.size();
  }
  PrepareThreadForCrashReports();
  ReportSecurity();
  if (g_state.installed) return;
  g_state.previous_invalid_parameter = _set_invalid_parameter_handler(OnInvalidParameter);
  g_state.previous_terminate = std::set_terminate(OnTerminate);
  g_state.previous_abort = std::signal(SIGABRT, OnAbort);
  g_state.previous_filter = SetUnhandledExceptionFilter(OnUnhandledException);
  g_state.installed = true;
}

void RestoreCrashHandlers() {
  if (!g_state.installed) return;
  _set_invalid_parameter_handler(g_state.previous_invalid_parameter);
  std::set_terminate(g_state.previous_terminate);
  std::signal(SIGABRT, g_state.previous_abort);
  SetUnhandledExceptionFilter(g_state.previous_filter);
  g_state.installed = false;
}

}  // namespace devbench::platform
