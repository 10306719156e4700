#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/config_store.h"

namespace devbench {

// The build an update replaced, kept so that one command brings it back:
// <kept-build folder>/<its sdk_version>/ holds the files the update replaced or removed under
// "files/", the manifest that was installed, and "build.json" with the configuration values of
// that build and the files the update added (a rollback removes them).
struct KeptBuildRecord {
  std::string sdkVersion;
  std::string developerId;
  std::int32_t forceUpdate = 0;
  std::vector<std::string> kept;   // paths relative to the installation, '/' between folders
  std::vector<std::string> added;  // the same, for files that were not there before
};

struct KeptBuild {
  std::filesystem::path folder;
  KeptBuildRecord record;
};

inline constexpr const char* kKeptRecordFileName = "build.json";

// The configured install_path as a folder path without a trailing separator.
std::filesystem::path InstallFolderPath(const std::string& installPath);
// The two kept-build folders of an installation. Beside it (<parent>/.devbench-previous) is where
// a kept build costs no copy and is found by a person. A user who may write the installation but
// not its parent (an administrator made the folder and gave it to the developer) keeps it in the
// program's own data folder instead, where config.ini lies (previous/<a name of the installation>);
// so does every update with keeping off, which writes nothing outside the installation and that
// folder.
struct KeptBuildFolders {
  std::filesystem::path beside;
  std::filesystem::path own;
};
KeptBuildFolders KeptBuildFoldersOf(const std::filesystem::path& dataFolder,
                                    const std::filesystem::path& installFolder);
// Where a file of the installation lies in a kept build's folder.
std::filesystem::path KeptFilePath(const std::filesystem::path& keptFolder,
                                   const std::string& relative);
// The path of an installed file relative to the installation, as the record stores it.
std::string RelativeInstallPath(const std::filesystem::path& installFolder,
                                const std::filesystem::path& installPath);
// The folder name a build is kept under: its version when that is a plain name.
std::string KeptFolderName(const std::string& sdkVersion);

std::string KeptRecordJson(const KeptBuildRecord& record);
std::optional<KeptBuildRecord> ReadKeptRecord(const std::filesystem::path& keptFolder);

// The kept build of this installation, or nullopt when none is kept. One in the program's own
// folder is the newer when both hold one: that folder is used only while the other cannot be
// written, and keeping a build beside the installation again clears it.
std::optional<KeptBuild> FindKeptBuild(const std::filesystem::path& dataFolder,
                                       const std::filesystem::path& installFolder);
// The same for the installation configured in `store`; nullopt when none is configured.
std::optional<KeptBuild> FindConfiguredKeptBuild(const CConfigStore& store);
// What the kept build's files take on the disk.
std::uintmax_t KeptBuildBytes(const KeptBuild& build);

}  // namespace devbench
