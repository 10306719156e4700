#pragma once

namespace devbench::platform {

// Calls `handler` each time the user interrupts the program from its terminal with Ctrl+C: the
// signal SIGINT on Linux, the console's Ctrl+C and Ctrl+Break events on Windows. It replaces the
// handler set before. On Linux it runs as a signal handler, on Windows on a thread the system
// starts for the event; either way it may only use atomic variables and
// WriteErrorFromSignalHandler, and the program goes on when it returns. nullptr puts the system's
// own handling back: Ctrl+C ends the program.
using InterruptHandler = void (*)();
void SetInterruptHandler(InterruptHandler handler);

}  // namespace devbench::platform
