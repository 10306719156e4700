#pragma once

#include "offline/offline_import_task.h"
#include "update/update_environment.h"

namespace devbench {

// Empties the download folder and unpacks the package into it; a package with an unsafe entry
// is refused before anything is written.
ResultCode UnpackIntoDownloadFolder(const UpdateEnvironment& env, OfflineImportTask& task);

// Reads the unpacked manifest: its text, developer, version and changelog, and every file with
// its place in the installation and in the download folder.
ResultCode ReadPackageManifest(const UpdateEnvironment& env, OfflineImportTask& task);

// The part of ReadPackageManifest after the file was read: a package's manifest `text` into
// context.dataJson, developerId, sdkVersion, changelog and files, each file placed below
// `installFolder` and context.tempDir. A failure sets context.updateFailText only where the
// caller's text does not fit.
ResultCode ReadPackageManifestText(std::string text, const std::filesystem::path& installFolder,
                                   UpdateContext& context);

// Every listed file must have been unpacked and have its digest (any letter case). A manifest
// that lists no file fails here.
ResultCode VerifyPackageFiles(const UpdateEnvironment& env, OfflineImportTask& task);

}  // namespace devbench
