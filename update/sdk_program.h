#pragma once

#include <filesystem>
#include <string>

#include "update/update_context.h"
#include "update/update_environment.h"

namespace devbench {

// Runs one of the SDK's programs that an update, a rollback or an import waits for (the
// uninstaller, the marked files, the setup, the runtime installer). A second Ctrl+C at the
// terminal stops the wait: the program goes on running, and the user hears so. The programs are
// not judged by their exit status (they clean up or set up what they can), but the log keeps it,
// and names a Windows program that ran through Wine or, where Wine is missing, was not run; those
// are counted in the context.
void RunSdkProgram(const UpdateEnvironment& env, UpdateContext& context,
                   const std::filesystem::path& program, const std::string& params);

// A program of the build that an update runs, and the digest its manifest entry gives it.
struct BuildProgram {
  std::filesystem::path path;
  std::string hash;
};

// Whether `program` is there and still has its manifest digest, read right before it is started:
// a program changed since the update verified it (planted in the download folder, swapped while
// the uninstaller ran) is never run, and the log and the update log name it. A missing program
// is only false.
bool StillAsVerified(const UpdateEnvironment& env, UpdateContext& context,
                     const BuildProgram& program);

// RunSdkProgram for a program of the build, when it is StillAsVerified.
void RunBuildProgram(const UpdateEnvironment& env, UpdateContext& context,
                     const BuildProgram& program, const std::string& params);

// The step line that says how many Windows programs were not run for want of Wine; none when
// every program ran.
void ReportProgramsNotRun(const UpdateEnvironment& env, UpdateContext& context);

}  // namespace devbench
