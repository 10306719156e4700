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

// The step line that says how many Windows programs were not run for want of Wine; none when
// every program ran.
void ReportProgramsNotRun(const UpdateEnvironment& env, UpdateContext& context);

}  // namespace devbench
