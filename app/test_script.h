#pragma once

#include <filesystem>

namespace devbench {

// Plays a user's steps from a file inside the running program, for the end-to-end tests that
// must watch the real program end (an update handing over to the updater, an import, a restart
// after the settings). One step a line; blank lines and lines starting with '#' are skipped:
//
//   click NAME        presses the button (or check box) named NAME
//   type NAME TEXT    puts TEXT (the rest of the line) into the edit named NAME
//   key NAME KEY      sends the key KEY (as QKeySequence writes it, e.g. Down) to NAME
//   menu TEXT         chooses the item with that text of the popup menu that is open
//   wait NAME TEXT    waits until the control named NAME shows TEXT (a button's or label's
//                     caption, an edit's contents)
//
// A step waits until its control is visible and enabled in the modal dialog that is open, or in
// any visible window when none is, so steps follow the program at its own pace. A step that
// waits too long is reported on stderr and ends the script.
void PlayTestScript(const std::filesystem::path& file);

}  // namespace devbench
