#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

namespace devbench::platform {

// One devbench per desktop session. On Linux the lock file and the running instance's listening
// socket live in $XDG_RUNTIME_DIR (TARNDEVBENCH.lock, TARNDEVBENCHMAINFRAME); without a usable
// one, in /tmp with the user id in the name (TARNDEVBENCH-<uid>.lock, TARNDEVBENCHMAINFRAME-<uid>).
// On Windows the "lock file" is the name of the session's mutex, TARNDEVBENCH, and the "socket"
// the class of the running instance's hidden frame window, TARNDEVBENCHMAINFRAME.
std::filesystem::path SingleInstanceLockFile();
std::filesystem::path FrameSocketPath();

enum class InstanceLock {
  Acquired,       // this process is the first instance
  HeldElsewhere,  // another process holds it: hand over and end
  Unavailable,    // the lock file cannot be opened; the caller runs as the first instance
};

// Takes the process-wide single-instance lock: flock(LOCK_EX | LOCK_NB) on `lockFile`, opened
// close-on-exec, on Linux; on Windows the named mutex `lockFile` (created initially owned; taken
// elsewhere when it already exists), by a handle that is not inheritable. Programs we start never
// hold it, and the system releases it when the process ends, however it ends.
InstanceLock AcquireSingleInstanceLock(const std::filesystem::path& lockFile);
// Releases the lock if this process holds it, so that a new instance can start while this one is
// still ending. Any thread may call it, any number of times: the first call releases, the others
// find nothing to do.
void ReleaseSingleInstanceLock();
bool HoldsSingleInstanceLock();

// Hands `line` (without its line break) to the running instance listening on `socketPath` and
// waits, at most `timeout`, until it closes the connection, which it does once it has taken the
// line, before acting on it. False when nobody listens there or the line could not be sent. On Windows the lines
// are the frame window's messages: "activate" is WM_COPYDATA with dwData 1,
// "start-runtime-updater" message 0x0408; others are not sent.
bool SendToRunningInstance(const std::filesystem::path& socketPath, std::string_view line,
                           std::chrono::milliseconds timeout);

}  // namespace devbench::platform
