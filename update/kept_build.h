#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace devbench {

// The build an update replaced, kept beside the installation so that one command brings it back:
// <install folder's parent>/.devbench-previous/<its sdk_version>/ holds the files the update
// replaced or removed under "files/", the manifest that was installed, and "build.json" with the
// configuration values of that build and the files the update added (a rollback removes them).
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
// .devbench-previous beside the installation.
std::filesystem::path KeptBuildRoot(const std::filesystem::path& installFolder);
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

// The kept build of this installation, or nullopt when none is kept.
std::optional<KeptBuild> FindKeptBuild(const std::filesystem::path& installFolder);
// The same for the configured install_path text; nullopt when none is configured.
std::optional<KeptBuild> FindConfiguredKeptBuild(const std::string& installPath);
// What the kept build's files take on the disk.
std::uintmax_t KeptBuildBytes(const KeptBuild& build);

}  // namespace devbench
