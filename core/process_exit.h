#pragma once

namespace devbench {

// Once the program has begun to end, no worker may wait on the GUI thread any more: that thread
// is busy ending the process and will never handle the message. Every synchronous send to a
// window checks this first and returns at once when it is set. Any thread may ask; only the exit
// path sets it, and it is never cleared.
void BeginProcessExit();
bool ProcessExitBegun();

}  // namespace devbench
