#pragma once

namespace devbench {

// Asks the running instance to show its main window and waits, at most five seconds, until it has
// taken the request. False when no instance is there to ask.
bool AskRunningInstanceToShow();

}  // namespace devbench
