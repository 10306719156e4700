#include "platform/interrupt.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

#include <atomic>
#include <chrono>
#include <thread>

namespace devbench::platform {
namespace {

std::atomic<int> g_interrupts{0};

void CountInterrupt() { ++g_interrupts; }

// Ctrl+C reaches the handler and the program goes on: SIGINT on Linux, the console's Ctrl+C event
// on Windows, which the system hands over on a thread of its own.
TEST(InterruptTest, CtrlCCallsTheHandlerAndTheProgramGoesOn) {
  SetInterruptHandler(CountInterrupt);
#ifdef _WIN32
  if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
    SetInterruptHandler(nullptr);
    GTEST_SKIP() << "no console to send Ctrl+C to";
  }
  for (int i = 0; i < 1000 && g_interrupts.load() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
#else
  raise(SIGINT);
#endif
  SetInterruptHandler(nullptr);
  EXPECT_EQ(g_interrupts.load(), 1);
}

}  // namespace
}  // namespace devbench::platform
