#pragma once

#include <string>
#include <vector>

namespace devbench {

// The normal start, in its order: the crash guard, the log's start line, a wait of half a
// second (an instance that is handing over to the updater, or restarting, gets the time to let
// go), then the single-instance lock. A second instance asks the running one to show its main
// window and ends with 0. The first instance sets up the GUI, the interface language from the
// configuration and the tray frame, shows the "/update" or "/import" message, shows the main
// window unless "-hide" was given, and runs until the tray frame ends the process.
int RunNormalStart(const std::vector<std::string>& words, const char* programPath);

}  // namespace devbench
