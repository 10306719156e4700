#pragma once

#include <string>
#include <vector>

namespace devbench {

// The updater's hand-over, chosen by exactly three command-line words: word 1 is the parameter
// text for the started program (passed on as it is), word 2 the target path and word 3 the source
// path, each as Base64 of the path's bytes. Waits half a second (the program being replaced may
// still be ending), deletes the target, creates its missing folders, copies the source over it
// and starts it. A word that is not Base64 gives an empty path, and the steps after it fail.
// Nothing is shown or logged and no step's failure is reported: the result is always 0.
int RunReplaceAndLaunch(const std::vector<std::string>& words);

}  // namespace devbench
