#pragma once

#include <string>

namespace devbench::platform {

// The certificate bundle CURL_CA_BUNDLE names, trusted besides the system's authorities (the
// simulator's, in the tests), or empty.
//
// Windows: a process running with administrator rights takes neither this variable nor those
// that move devbench's folders (DEVBENCH_COMMON_APPDATA, DEVBENCH_PROGRAM_FILES,
// DEVBENCH_AUTOSTART_DIR): it was given the environment of the user who asked for the rights,
// whose variables any program of that user may set, and so steer what an administrator installs
// and trusts. A test build (DEVBENCH_TEST_HOOKS) takes them all the same: Wine runs every program
// elevated. Linux: taken as they are; an elevated restart hands them over only where root owns
// them (see StartElevated).
std::string CaBundleFile();

}  // namespace devbench::platform
