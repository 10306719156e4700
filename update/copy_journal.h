#pragma once

#include <filesystem>
#include <system_error>
#include <vector>

#include "update/staged_copies.h"
#include "update/update_context.h"
#include "update/update_environment.h"

namespace devbench {

// The copy step of an update, an import or a rollback keeps every installed file it replaces or
// removes in a kept build being made (".incoming" in a kept-build folder, see kept_build.h), and
// first writes a journal there. A step that is killed leaves the journal, and the next start
// undoes the copy from it, so the installation is the old build or the new one, never a mix.

// Starts the copy step: finishes or undoes an earlier one that never ended, records the
// configuration of the installed build, which of `placed` exist (kept) or not (added) and which
// of `removed` exist, keeps the installed manifest, then writes the journal; the context learns
// the kept-build folder. ResultCopyFailed with the failure text when the record cannot be
// written; nothing has changed then.
ResultCode BeginKeepingCopy(const UpdateEnvironment& env, UpdateContext& context,
                            const std::filesystem::path& installFolder,
                            const std::vector<const FileEntry*>& placed,
                            const std::vector<const FileEntry*>& removed);

// Whether the installed build (`installed`, config.ini's values) becomes the kept build once the
// copy step of `context` has finished: keeping is on, a build is installed, and it is worth going
// back to (not damaged, not installed again, not a repair's).
bool KeepsInstalledBuild(const UpdateContext& context, const ConfigValues& installed);

// The copies PlaceKeepingOld places for `placed`, in that order, each marked replacing where
// BeginKeepingCopy found an installed file.
std::vector<StagedCopyJob> StagedCopyJobs(const UpdateContext& context,
                                          const std::filesystem::path& installFolder,
                                          const std::vector<const FileEntry*>& placed);
// Places the entry's verified file (tempPath) at its installPath, from the copy `copies` wrote
// beside it, once the installed file is in the kept build: linked there, so the installed name is
// still replaced in one rename and costs no copy (copied only where the file system has no links).
// Whether there is an installed file is what BeginKeepingCopy found and recorded; the journal's
// undo goes by the same record.
std::error_code PlaceKeepingOld(UpdateContext& context, const std::filesystem::path& installFolder,
                                const FileEntry& entry, StagedCopies& copies);
// Removes an installed file by moving it into the kept build (copied and removed only where a
// rename cannot work), and the folders that held nothing else. A file that is not there is
// nothing to do.
std::error_code RemoveKeepingOld(UpdateContext& context, const std::filesystem::path& installFolder,
                                 const std::filesystem::path& target);

// Once the new installed manifest and config.ini are stored: the kept build just made replaces the
// one kept before (with `keep` off, or after a first installation, every kept build goes) and the
// journal is removed. Where the replaced files are no build worth keeping (see BeginKeepingCopy's
// journal), they go and the build kept before stays. Failures are logged: the update itself has
// succeeded. Keeping is as `store` says.
void FinishKeepingCopy(const CConfigStore& store, const std::filesystem::path& installFolder);

// Once the new installed manifest is stored: config.ini takes the build's version, developer and
// what else the copy step stores (see installed_build_config.h), then FinishKeepingCopy. When
// config.ini cannot be saved the failure text is in the context and the journal stays, so that the
// next start stores it.
ResultCode StoreInstalledBuildConfig(const UpdateEnvironment& env, UpdateContext& context,
                                     const std::filesystem::path& installFolder);

// After a repair's copy: the damaged files it replaced are no build worth keeping, so the kept
// build being made, whatever it staged, and the journal go, and the build kept before stays.
void DropKeepingCopy(const CConfigStore& store, const std::filesystem::path& installFolder);

// A copy step that never finished. A repair's is dropped as above (each file it placed is a good
// copy). Otherwise, when its manifest was stored already, the configuration the journal carries
// is stored in `store` and the copy finished; else it is undone (kept files return, added and
// half-copied ones go). One log line. A manifest's temporary file left by a killed writer goes
// too. False when there was nothing to do. The caller holds the update lock.
bool RecoverUnfinishedCopy(CConfigStore& store, const std::filesystem::path& installFolder);

// After a failed update, import or rollback: the recovery above for the configured installation,
// which undoes a copy step that stopped half-way.
void UndoFailedCopy(const UpdateEnvironment& env);

// At the start of devbench and devbench-cli, before anything else touches the installation: the
// recovery above for the configured installation, and with keeping off the kept build goes.
// Nothing happens while another process runs an update, an import or a rollback.
void RecoverInstallationAtStart(CConfigStore& store);

}  // namespace devbench
