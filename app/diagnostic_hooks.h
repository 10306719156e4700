#pragma once

namespace devbench {

class CMainFrameWork;

// Switches for the end-to-end tests, the start-up benchmark and the demo, read from the
// environment once the first instance is up; none of them changes what a user sees.
//
//   DEVBENCH_READY_FILE=<file>   when the event loop starts (tray icon shown, listener up), the
//                                file receives CLOCK_MONOTONIC in nanoseconds as decimal text.
//   DEVBENCH_SCREENSHOT=<file>   the main window shown at start is saved there as PNG once it
//                                has been shown for a moment; a line on stderr says where.
//   DEVBENCH_TEST_CRASH_WORKER=1 a worker thread writes through a null pointer once the event
//                                loop runs, so that tests see the crash report it leaves.
//   DEVBENCH_TEST_BUSY_WORKER=1  a worker thread keeps reading the configuration and writing the
//                                log, as an update does, until the process ends, so that tests
//                                see the process end cleanly under it.
//   DEVBENCH_TEST_SCRIPT=<file>  plays a user's steps from the file (see test_script.h).
//
// The DEVBENCH_TEST_* switches exist only in builds with the CMake option DEVBENCH_TEST_HOOKS
// (the default); the packaged program leaves them out, so no environment can crash or script it.
//
// Both files are written under a temporary name and renamed, so a poller never reads half of
// one.
void ArmDiagnosticHooks(CMainFrameWork& frame);

}  // namespace devbench
