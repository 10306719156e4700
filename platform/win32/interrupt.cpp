#include "platform/interrupt.h"

#include <windows.h>

#include <atomic>

namespace devbench::platform {
namespace {

std::atomic<InterruptHandler> g_handler{nullptr};

// Runs on a thread the system starts for the event. Returning TRUE keeps the process alive, as a
// SIGINT handler does; a closing console, log-off and shut-down go on to the default handler.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  const InterruptHandler handler = g_handler.load();
  if (!handler) return FALSE;
  handler();
  return TRUE;
}

}  // namespace

void SetInterruptHandler(InterruptHandler handler) {
  // Registered once; later calls only change what it calls.
  static const bool registered = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != FALSE;
  (void)registered;
  g_handler.store(handler);
}

}  // namespace devbench::platform
