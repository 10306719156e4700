// Usage: devbench_platform_test_helper <report folder> <scenario>
// Installs the crash handlers with reports going to the folder, then ends the way the scenario
// says. Exit code 2 means the scenario did not crash, 1 a bad command line. The scenario
// "restored" does not crash: it ends with 4 when RestoreCrashHandlers put back exactly the
// handlers that were there before, 3 when not. The scenario "take-instance-lock" tries the
// single-instance lock named by the first argument instead and ends with 10 plus the outcome.
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "platform/crash_handler.h"
#include "platform/single_instance.h"

// Outside the anonymous namespace: with every derived class in sight, the compiler would call
// Derived::Hook directly and no pure virtual call would ever happen.
namespace devbench::test {

struct Base;
[[gnu::noipa]] void CallHook(Base* base);

struct Base {
  Base() { CallHook(this); }  // still a Base here, so the pure function is what gets called
  virtual ~Base() = default;
  virtual void Hook() = 0;
};

struct Derived : Base {
  void Hook() override {}
};

void CallHook(Base* base) { base->Hook(); }

}  // namespace devbench::test

namespace {

// noipa throughout: the optimiser must not see through a deliberate crash and drop it.

// The sanitizers would stop a null write themselves; the test wants the real fault.
[[gnu::noipa]] __attribute__((no_sanitize("address", "undefined"))) void WriteThroughNull() {
  volatile int* volatile target = nullptr;
  *target = 1;
}

[[gnu::noipa]] void CrashOnWorkerThread() {
  std::thread([] { WriteThroughNull(); }).join();
}

[[gnu::noipa]] void ThrowOnWorkerThread() {
  std::thread([] { throw std::runtime_error("helper gave up"); }).join();
}

[[gnu::noipa]] void CallPureVirtual() { devbench::test::Derived derived; }

// Deep enough for any stack: each level keeps a buffer the compiler cannot drop.
[[gnu::noipa]] int RecurseForever(int depth) {
  if (depth < 0) return 0;  // never true; keeps the compiler from calling this a mistake
  volatile char buffer[512];
  buffer[0] = static_cast<char>(depth);
  return RecurseForever(depth + 1) + buffer[0];
}

[[gnu::noipa]] void OverflowOnWorkerThread() {
  std::thread([] {
    devbench::platform::PrepareThreadForCrashReports();
    RecurseForever(0);
  }).join();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 1;
#ifndef _WIN32
  // The test expects the process to die by the signal; it must leave no core file behind.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  struct sigaction segv_before {};
  sigaction(SIGSEGV, nullptr, &segv_before);
  const std::terminate_handler terminate_before = std::get_terminate();
#endif
  devbench::platform::InstallCrashHandlers(argv[1]);

  const std::string_view scenario = argv[2];
  if (scenario == "take-instance-lock") {
    return 10 + static_cast<int>(devbench::platform::AcquireSingleInstanceLock(argv[1]));
  }
  if (scenario == "segv-worker") CrashOnWorkerThread();
  if (scenario == "uncaught-exception") ThrowOnWorkerThread();
  if (scenario == "pure-virtual") CallPureVirtual();
  if (scenario == "abort") std::abort();
  if (scenario == "stack-overflow-main") RecurseForever(0);
  if (scenario == "stack-overflow-worker") OverflowOnWorkerThread();
#ifndef _WIN32
  if (scenario == "restored") {
    devbench::platform::RestoreCrashHandlers();
    struct sigaction segv_after {};
    sigaction(SIGSEGV, nullptr, &segv_after);
    const bool same = segv_after.sa_sigaction == segv_before.sa_sigaction &&
                      std::get_terminate() == terminate_before;
    return same ? 4 : 3;
  }
#endif
  return 2;
}
