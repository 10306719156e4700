#pragma once

#include "offline/offline_import_task.h"
#include "update/update_environment.h"

namespace devbench {

// Copies every file of the package except this program's own executable into the installation,
// creating folders as needed. Stops at the first file that cannot be placed.
ResultCode CopyPackageFiles(const UpdateEnvironment& env, OfflineImportTask& task);

// Stores the package's manifest, as read, as the installed manifest.
ResultCode StorePackageManifest(const UpdateEnvironment& env, OfflineImportTask& task);

// The configuration now describes the package's developer, version and installation folder,
// with nobody signed in.
ResultCode ResetLocalConfiguration(const UpdateEnvironment& env, OfflineImportTask& task);

// Runs, from the installation and waiting for each, the files the package marks to run and the
// runtime installer ("/S") where the runtime service is missing; the SDK setup gets
// "/DeveloperID=" with the package's developer.
ResultCode RunPackagePrograms(const UpdateEnvironment& env, OfflineImportTask& task);

}  // namespace devbench
