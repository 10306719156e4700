#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

namespace devbench::platform {

// Windows: programs are started through the shell (ShellExecuteExW, verb "open"), which also
// runs batch files and programs that ask for elevation; the parameter text is handed over as it
// is and the program splits it by its own rules. Programs waited for run hidden (installers, the
// files an update runs); the others are shown. No handle of ours is inherited. Each program
// works in its own folder, never in ours.
//
// Linux: the parameter text is split at blanks (spaces, tabs) into arguments, as the programs we
// start expect; quotes mean nothing there. A Windows program (a PE file, "MZ" at its start), as
// the SDK's are, runs through Wine ("wine" found along PATH) where Wine is installed, and is not
// started where it is not; it is never handed to the shell. A program without its run bit, or a
// script without a "#!" line, is run with /bin/sh. The child inherits no file descriptor beyond
// 0-2 (so no lock of ours), no blocked signals and no ignored ones. Each program works in its own
// folder (for a Windows program, Wine does).

// Starts a program and does not wait for it (on Linux in a session of its own, and a background
// thread collects its exit status, so it leaves no zombie). False when it could not be started.
bool StartProgram(const std::filesystem::path& program, const std::string& params);

// How starting a tool went.
enum class ToolStart { kStarted, kFailed, kNeedsWine };

// Starts a tool as StartProgram does; kNeedsWine when it is a Windows program and Wine is not
// installed. On Windows every program starts as it is.
ToolStart StartTool(const std::filesystem::path& program, const std::string& params);

// Starts a program and waits for its end. Its exit status, or nullopt when it could not be
// started or did not end normally.
std::optional<int> RunProgramAndWait(const std::filesystem::path& program,
                                     const std::string& params);

// How a wait for a program ended.
struct ProgramWait {
  enum class End {
    NotStarted,  // it could not be started
    Exited,      // it ended with `exitCode`
    NoStatus,    // it ended without an exit status (killed)
    Abandoned,   // we stopped waiting; it goes on running on its own
    NeedsWine,   // a Windows program, and Wine is not installed: it was not started
  };
  End end = End::NotStarted;
  int exitCode = 0;
  bool throughWine = false;  // a Windows program that ran through Wine
};

// Starts a program apart from our terminal (Ctrl+C there does not reach it) and waits for its
// end, looking at `abandon` a few times a second: once that is set the wait ends at once, and
// the program runs on; its exit status is then collected in the background, so it leaves no
// zombie. A null `abandon` waits however long the program takes.
ProgramWait RunProgramUnlessAbandoned(const std::filesystem::path& program,
                                      const std::string& params, const std::atomic<bool>* abandon);

// Opens a document, folder or web address with the desktop's handler: the shell's "open" on
// Windows, true when it succeeded; xdg-open on Linux (found along PATH, given `target` as one
// argument), waited for, true only when it exited with 0.
bool OpenWithDesktop(const std::string& target);

}  // namespace devbench::platform
