#include "platform/crash_handler.h"

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <cxxabi.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <ctime>
#include <exception>
#include <iterator>
#include <system_error>
#include <type_traits>
#include <typeinfo>

#include "platform/posix/crash_clock.h"
#include "platform/posix/signal_safe_writer.h"

namespace devbench::platform {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kSignalCount = std::size(kFatalSignals);
constexpr int kMaxFrames = 128;
// Room for the handler, libunwind and the kernel's signal frame, with plenty to spare.
constexpr std::size_t kAltStackSize = 64 * 1024;
constexpr unsigned kReportTimeLimitSeconds = 10;

// Everything the handlers need is prepared when they are installed: they may not allocate.
struct CrashState {
  char folder[PATH_MAX] = {};
  std::size_t folder_length = 0;  // 0: nowhere to write reports
  LocalTimeOffsets local_time;
  struct sigaction previous[kSignalCount] = {};
  std::terminate_handler previous_terminate = nullptr;
  bool installed = false;
};
CrashState g_state;

// The thread writing the report, 0 while none is.
std::atomic<pid_t> g_reporter{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

// True for the first thread to crash: it writes the report. A thread that crashes while another
// one writes waits for the process to end. The writer itself entering again (a fault inside the
// report, or abort() after the std::terminate report) gets false and goes straight on to die.
bool ClaimReport() {
  const pid_t self = gettid();
  pid_t expected = 0;
  if (g_reporter.compare_exchange_strong(expected, self)) {
    // A report that cannot be finished (the crash left a lock held that the unwinder needs) must
    // not keep a dead process, and its single-instance lock, around: SIGALRM ends it then.
    alarm(kReportTimeLimitSeconds);
    return true;
  }
  if (expected == self) return false;
  for (;;) pause();
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "unexpected signal";
  }
}

int OpenReport() {
  if (g_state.folder_length == 0) return -1;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const ReportName name = FormatReportName(g_state.local_time.ToLocal(now.tv_sec));
  char path[sizeof g_state.folder + 1 + sizeof name];
  std::memcpy(path, g_state.folder, g_state.folder_length);
  path[g_state.folder_length] = '/';
  std::memcpy(path + g_state.folder_length + 1, name.data(), sizeof name);
  return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
}

void WriteHeader(SignalSafeWriter& out) {
  out.Text("devbench crash report\n");
  out.Text("process: ").Decimal(getpid()).Text("\n");
  out.Text("thread: ").Decimal(gettid()).Text("\n");
}

void WriteRegisters(SignalSafeWriter& out, const ucontext_t* context) {
#if defined(__x86_64__)
  static constexpr struct {
    const char* name;
    int index;
  } kRegisters[] = {{"rax", REG_RAX}, {"rbx", REG_RBX},    {"rcx", REG_RCX},       {"rdx", REG_RDX},
                    {"rsi", REG_RSI}, {"rdi", REG_RDI},    {"rbp", REG_RBP},       {"rsp", REG_RSP},
                    {"r8", REG_R8},   {"r9", REG_R9},      {"r10", REG_R10},       {"r11", REG_R11},
                    {"r12", REG_R12}, {"r13", REG_R13},    {"r14", REG_R14},       {"r15", REG_R15},
                    {"rip", REG_RIP}, {"eflags", REG_EFL}, {"trapno", REG_TRAPNO}, {"err", REG_ERR},
                    {"cr2", REG_CR2}};
  out.Text("registers:\n");
  for (const auto& reg : kRegisters) {
    out.Text("  ").Text(reg.name).Text(" ");
    out.Hex(static_cast<std::uint64_t>(context->uc_mcontext.gregs[reg.index]), 16).Text("\n");
  }
#else
  (void)context;
  out.Text("registers: not recorded on this processor\n");
#endif
}

void WriteFrames(SignalSafeWriter& out, unw_cursor_t& cursor) {
  out.Text("backtrace:\n");
  for (int frame = 0; frame < kMaxFrames; ++frame) {
    unw_word_t ip = 0;
    unw_get_reg(&cursor, UNW_REG_IP, &ip);
    out.Text("  #").Decimal(frame).Text(" ").Hex(ip, 16);
    char name[256] = {};
    unw_word_t offset = 0;
    const int named = unw_get_proc_name(&cursor, name, sizeof name, &offset);
    if (named == 0 || named == -UNW_ENOMEM) {
      name[sizeof name - 1] = '\0';
      out.Text(" ").Text(name).Text("+").Hex(offset);
    }
    out.Text("\n");
    if (unw_step(&cursor) <= 0) break;
  }
}

// Walks the stack from the caller of this function.
void WriteBacktraceFromHere(SignalSafeWriter& out) {
  unw_context_t context;
  unw_cursor_t cursor;
  if (unw_getcontext(&context) == 0 && unw_init_local(&cursor, &context) == 0) {
    WriteFrames(out, cursor);
  }
}

void WriteBacktrace(SignalSafeWriter& out, ucontext_t* context) {
#if defined(__x86_64__)
  // Here libunwind's context is the ucontext_t the kernel hands the handler, so the walk starts
  // at the faulting instruction rather than inside this handler.
  static_assert(std::is_same_v<unw_context_t, ucontext_t>);
  unw_cursor_t cursor;
  if (unw_init_local2(&cursor, context, UNW_INIT_SIGNAL_FRAME) == 0) WriteFrames(out, cursor);
#else
  (void)context;
  WriteBacktraceFromHere(out);
#endif
}

void WriteSignalReport(int signal, const siginfo_t* info, ucontext_t* context) {
  const int fd = OpenReport();
  if (fd < 0) return;
  {
    SignalSafeWriter out(fd);
    WriteHeader(out);
    out.Text("signal: ").Decimal(signal).Text(" (").Text(SignalName(signal)).Text(")\n");
    out.Text("signal code: ").Decimal(info->si_code).Text("\n");
    out.Text("fault address: ");
    out.Hex(reinterpret_cast<std::uintptr_t>(info->si_addr), 16).Text("\n");
    WriteRegisters(out, context);
    WriteBacktrace(out, context);
    out.Text("maps:\n").FileContents("/proc/self/maps");
  }
  close(fd);
}

void WriteTerminateReport() {
  // Not inside a signal handler: the exception may be looked at with the usual calls.
  const std::type_info* type = abi::__cxa_current_exception_type();
  const std::exception_ptr current = std::current_exception();
  const char* what = nullptr;
  if (current) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& error) {
      what = error.what();  // lives as long as `current` holds the exception
    } catch (...) {
    }
  }
  const int fd = OpenReport();
  if (fd < 0) return;
  {
    SignalSafeWriter out(fd);
    WriteHeader(out);
    out.Text("reason: std::terminate\n");
    out.Text("exception type: ").Text(type ? type->name() : "none").Text("\n");
    if (what) out.Text("exception message: ").Text(what).Text("\n");
    WriteBacktraceFromHere(out);
    out.Text("maps:\n").FileContents("/proc/self/maps");
  }
  close(fd);
}

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
  if (ClaimReport()) WriteSignalReport(signal, info, static_cast<ucontext_t*>(context));
  // With the default action back, the signal raised again is delivered when this handler returns
  // (it is blocked until then), or the faulting instruction runs again; either way the process
  // ends by the signal and the system's core dump follows.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal, &default_action, nullptr);
  raise(signal);
}

[[noreturn]] void OnTerminate() {
  if (ClaimReport()) WriteTerminateReport();
  // The runtime's own handler prints the exception to stderr and aborts; the SIGABRT that follows
  // finds the report written.
  if (g_state.previous_terminate) g_state.previous_terminate();
  std::abort();
}

// The first walk sets libunwind up and binds its symbols; that should not happen in a handler.
void WarmUpUnwinder() {
  unw_context_t context;
  unw_cursor_t cursor;
  if (unw_getcontext(&context) != 0 || unw_init_local(&cursor, &context) != 0) return;
  char name[64];
  unw_word_t offset = 0;
  unw_get_proc_name(&cursor, name, sizeof name, &offset);
  unw_step(&cursor);
}

class AlternateSignalStack {
 public:
  AlternateSignalStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) &&
        current.ss_size >= kAltStackSize) {
      return;  // the thread has a big enough one already (sanitizers install their own)
    }
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* memory = mmap(nullptr, page_ + kAltStackSize, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) return;
    // A guard page below, so that a handler overflowing this stack faults instead of writing
    // over whatever lies there.
    mprotect(memory, page_, PROT_NONE);
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(memory) + page_;
    stack.ss_size = kAltStackSize;
    if (sigaltstack(&stack, nullptr) != 0) {
      munmap(memory, page_ + kAltStackSize);
      return;
    }
    memory_ = memory;
  }
  ~AlternateSignalStack() {
    if (!memory_) return;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 &&
        current.ss_sp == static_cast<char*>(memory_) + page_) {
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
    }
    munmap(memory_, page_ + kAltStackSize);
  }
  AlternateSignalStack(const AlternateSignalStack&) = delete;
  AlternateSignalStack& operator=(const AlternateSignalStack&) = delete;

 private:
  void* memory_ = nullptr;
  std::size_t page_ = 0;
};

}  // namespace

void PrepareThreadForCrashReports() { thread_local AlternateSignalStack stack; }

void InstallCrashHandlers(const std::filesystem::path& report_folder) {
  // The handler may run after the working folder changed.
  std::error_code error;
  const std::string folder = std::filesystem::absolute(report_folder, error).native();
  g_state.folder_length = 0;
  if (!error && !folder.empty() && folder.size() < sizeof g_state.folder) {
    std::memcpy(g_state.folder, folder.c_str(), folder.size() + 1);
    g_state.folder_length = folder.size();
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  g_state.local_time.Capture(now.tv_sec);
  PrepareThreadForCrashReports();
  WarmUpUnwinder();
  if (g_state.installed) return;

  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    sigaction(kFatalSignals[i], &action, &g_state.previous[i]);
  }
  g_state.previous_terminate = std::set_terminate(OnTerminate);
  g_state.installed = true;
}

void RestoreCrashHandlers() {
  if (!g_state.installed) return;
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    sigaction(kFatalSignals[i], &g_state.previous[i], nullptr);
  }
  std::set_terminate(g_state.previous_terminate);
  g_state.installed = false;
}

}  // namespace devbench::platform
