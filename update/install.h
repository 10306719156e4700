#pragma once

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "update/sdk_program.h"
#include "update/update_context.h"
#include "update/update_environment.h"

namespace devbench {

// Copies `source` beside `target`, to StagedInstallPath(target), from where it is renamed over
// `target`: a failed copy (a full disk) leaves the installed file as it was instead of half a
// file. The copy stays only when its digest is `hash`, the one `source` was verified with: what is
// placed is what was verified, even when `source` was changed since. When `replacing` an installed
// file the copy keeps its permissions (a program stays runnable); a new file is readable by
// everyone and runnable where `source` is. The system's reason when there is no copy
// (DigestMismatch when it was not the verified file), or no error.
std::error_code StageInstalledCopy(const std::filesystem::path& source,
                                   const std::filesystem::path& target, const std::string& hash,
                                   bool replacing);
// Where StageInstalledCopy stages the copy of `target`; a copy step undone after a kill removes
// what it left there.
std::filesystem::path StagedInstallPath(const std::filesystem::path& target);

// Removes an installed file the new build no longer has, keeping it with the replaced files so a
// rollback brings it back; one that cannot be kept stays, with a log line.
void RemoveDroppedFile(const UpdateEnvironment& env, UpdateContext& context,
                       const std::filesystem::path& installFolder, const FileEntry& entry,
                       const ProgressCount& count);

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

// Whether the file at `path` (where it is fetched to, or installed) is the SDK setup, which runs
// last and with the developer identifier rather than as a marked file.
bool IsSetupProgram(const std::filesystem::path& path);
// The SDK setup an update runs, with its manifest digest: the one in the download folder when
// this update fetched and verified it there, or when the file there is the build's by its digest;
// else the installed one. Never another file the download folder holds. None when the build has
// no setup, or none to run.
std::optional<BuildProgram> SetupProgram(const UpdateContext& context);

// The updater SelfUpdate starts, devbench_updater.exe beside the new executable `self`, chosen as
// SetupProgram chooses. None when the build has none, or none to run.
std::optional<BuildProgram> UpdaterProgram(const UpdateContext& context, const FileEntry& self);

// Runs the files marked for execution, then the SDK setup with the developer identifier, and says
// how many of them were not run for want of Wine.
ResultCode RunMarkedFiles(const UpdateEnvironment& env, UpdateContext& context);

// When this program's executable changed where the updater replaces it: hands over to the
// updater and asks the frame to end the program.
ResultCode SelfUpdate(const UpdateEnvironment& env, UpdateContext& context);

}  // namespace devbench
