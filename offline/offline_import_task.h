#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "update/kept_build.h"
#include "update/update_context.h"
#include "update/update_environment.h"

namespace devbench {

// One import of an offline package, run on the import dialog's worker thread.
struct OfflineImportTask {
  // `installPath` is the install_path text when the import started (UTF-8, as config.ini has it).
  OfflineImportTask(std::filesystem::path package, std::string installPath)
      : packagePath(std::move(package)),
        installPath(std::move(installPath)),
        installFolder(InstallFolderPath(this->installPath)) {}
  // A path is no install_path text: on Linux it would convert to one silently, on Windows not.
  OfflineImportTask(std::filesystem::path package, std::filesystem::path install) = delete;

  const std::filesystem::path packagePath;
  const std::string installPath;
  // The folder made from it as every step of an update makes it, so that a text the file system
  // reads differently (a Unix-style folder on Windows) means the same folder to every step.
  const std::filesystem::path installFolder;
  // What the import shares with an update: tempDir is the folder the package is unpacked into,
  // dataJson the package's manifest as read, developerId, sdkVersion, changelog and files come
  // from it, stepText is the latest step line and updateFailText the reason a failure shows.
  UpdateContext context;
  ResultCode result = ResultFailed;
};

// The source text of the first problem with an import's inputs, or nullopt: no such package
// file, a name not ending in ".zip" (any letter case), no installation folder, or one that does
// not exist once the folders above it were made. CheckImportPackage looks at the package alone.
// Whether to overwrite an installed SDK is asked before this, by whoever starts the import.
std::optional<std::string> CheckImportPackage(const std::filesystem::path& package);
std::optional<std::string> CheckImportInput(const std::filesystem::path& package,
                                            const std::string& installFolder);

// The import, once no other update or import runs: unpack into env.downloadFolder, read and verify
// the manifest, let the old version uninstall itself, copy every file into the installation, store
// the manifest, reset the configuration to the package's developer and version (signing the
// developer out), run what the package marks to run, and hand over to the updater when the package
// brings a new executable of this program. Every step line goes to env.window as StepText; the
// first failing step ends the import. TaskFinished then carries the result and, on failure, the
// text to show; after a hand-over to the updater nothing follows, because the frame ends the
// program.
void RunOfflineImport(const UpdateEnvironment& env, OfflineImportTask& task);

}  // namespace devbench
