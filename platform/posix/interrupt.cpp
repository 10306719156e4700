#include "platform/interrupt.h"

#include <signal.h>

#include <atomic>

namespace devbench::platform {
namespace {

std::atomic<InterruptHandler> g_handler{nullptr};
static_assert(std::atomic<InterruptHandler>::is_always_lock_free);

extern "C" void OnSigint(int) {
  if (const InterruptHandler handler = g_handler.load()) handler();
}

}  // namespace

void SetInterruptHandler(InterruptHandler handler) {
  g_handler.store(handler);
  struct sigaction action {};
  action.sa_handler = handler ? OnSigint : SIG_DFL;
  // As std::signal sets it up here: reads and waits interrupted by the signal go on.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace devbench::platform
