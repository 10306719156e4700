#pragma once

#include <filesystem>
#include <system_error>
#include <vector>

#include "update/update_context.h"
#include "update/update_environment.h"

namespace devbench {

// Copies `source` beside `target` and renames the copy over it, so a failed copy (a full disk)
// leaves the installed file as it was instead of half a file. The copy keeps the permissions of
// the file it replaces (a program stays runnable); a new file is readable by everyone and
// runnable where `source` is. The system's reason when it was not placed, or no error.
std::error_code ReplaceInstalledFile(const std::filesystem::path& source,
                                     const std::filesystem::path& target);
// Where ReplaceInstalledFile stages the copy of `target`; a copy step undone after a kill removes
// what it left there.
std::filesystem::path StagedInstallPath(const std::filesystem::path& target);

// Writes the copied files through to the disk before the manifest that names them is saved; the
// failure text in the context when that failed.
ResultCode FlushInstalledFiles(UpdateContext& context,
                               const std::vector<std::filesystem::path>& copied);

// True for a file of this program's own folder where the updater puts it in place, never the copy
// step (platform::ReplacedThroughUpdater); elsewhere false for every file.
bool LeftToUpdater(const FileEntry& entry);

// Runs the installed version's uninstaller and waits for it; a first installation has none.
ResultCode RemoveOldVersion(const UpdateEnvironment& env, UpdateContext& context);

// Places every new or changed file into the installation folder and deletes files the new
// build no longer has, keeping what it replaces or removes (see copy_journal.h); a failure undoes
// the step. This program's own folder and executable are left to the updater where it replaces
// them.
ResultCode CopyIntoInstallation(const UpdateEnvironment& env, UpdateContext& context);

// Whether a file fetched to `tempPath` is the SDK setup, which runs last and with the developer
// identifier rather than as a marked file.
bool IsSetupProgram(const std::filesystem::path& tempPath);
// The SDK setup an update runs: the one it fetched, else the installed one.
std::filesystem::path SetupProgramPath(const UpdateEnvironment& env, const UpdateContext& context);

// Runs the files marked for execution, then the SDK setup with the developer identifier, and says
// how many of them were not run for want of Wine.
ResultCode RunMarkedFiles(const UpdateEnvironment& env, UpdateContext& context);

// When this program's executable changed where the updater replaces it: hands over to the
// updater and asks the frame to end the program.
ResultCode SelfUpdate(const UpdateEnvironment& env, UpdateContext& context);

}  // namespace devbench
