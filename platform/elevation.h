#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/shared_folders.h"

namespace devbench::platform {

// Whether this program may be started again with administrator rights from where it lies: it
// runs with them already, or its folder and the program itself belong to the system and nobody
// else, this user included, may change them. An installation for this user alone (on Windows
// %LOCALAPPDATA%\Programs\devbench) is one the user's programs may change: one could put a
// library there, which Windows looks for in the program's folder first, and have it run with
// administrator rights.
bool MayRestartElevated();
// The decision, with the standings of the program's folder and of the program handed in.
bool MayRestartElevated(bool elevated, const std::optional<Standing>& folder,
                        const std::optional<Standing>& program);

// Starts `program` again with administrator rights and does not wait.
//
// Windows: ShellExecuteExW with the verb "runas", which shows the elevation prompt; `params` is
// handed over as it is, and the program works in its own folder. The new process gets the user's
// environment, not ours, and takes no folder override from it (platform/overrides.h). False when
// it was not started, a refused prompt included.
//
// Linux: root rights through pkexec, detached. pkexec gives the new process a clean environment, so
// what it needs from ours is passed on through env(1): DISPLAY, XAUTHORITY (else ~/.Xauthority when
// it exists), XDG_RUNTIME_DIR (where the single-instance lock is, so both instances agree on it),
// the folders of this process's setup as DEVBENCH_COMMON_APPDATA, DEVBENCH_PROGRAM_FILES and
// DEVBENCH_AUTOSTART_DIR (as root it would otherwise choose the machine-wide ones and find another
// config.ini), and CURL_CA_BUNDLE when set. The folders and the CA file are passed only where root
// owns them and others cannot write them: root must not trust what an unprivileged environment
// chose. `params` is split at blanks. False when pkexec could
// not be started; a refused or impossible authentication only shows in pkexec's exit status (126 or
// 127), which nobody waits for.
bool StartElevated(const std::filesystem::path& program, const std::string& params);

}  // namespace devbench::platform
