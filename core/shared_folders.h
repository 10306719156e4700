#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/shared_folders.h"

namespace devbench {

// A folder devbench shares below the application-data root. Its own folders hold what it works
// with; `temp` only holds its download folder, and other programs may keep things there too.
struct SharedFolder {
  std::filesystem::path path;
  bool own = true;
};

// <root>/tarnvale, tarnvale/sdk (config.ini, crash reports), tarnvale/sdk/log, then <root>/temp
// and temp/tarnvale (the download folder, the update's lock beside it); each after the folder
// that holds it.
std::vector<SharedFolder> SharedFolders(const std::filesystem::path& root);

// Whether a process with administrator rights may use a folder of this standing. It belongs to
// the system or to the user running us (whose programs without elevation write config.ini and the
// log there), nobody else (an owner may change its rights), and it is no link, which would lead
// what is written there elsewhere. In its own folders nobody else may add or change anything:
// config.ini names the installation whose uninstaller runs and the servers and authorities
// trusted, and the download folder holds the programs an update runs. In `temp` others may add
// their own things, but not remove or rename ours.
bool MayUseSharedFolder(const platform::Standing& standing, bool own);

using StandingProbe =
    std::function<std::optional<platform::Standing>(const std::filesystem::path&)>;

// Makes each shared folder below `root` that is missing (platform::MakeSharedFolder) and judges
// it, made or found, as `probe` sees it. The first folder that may not be used, or nullopt.
std::optional<std::filesystem::path> CheckSharedFolders(const std::filesystem::path& root,
                                                        const StandingProbe& probe);

// For this process: in one that runs with administrator rights (platform::RunsElevated),
// CheckSharedFolders below the setup's root with the folders' real standing, before anything
// there is read or written; nothing in any other, which makes folders as it needs them.
std::optional<std::filesystem::path> GuardSharedFolders();

// What the user is told about a refused folder, and what to do.
std::string RefusedSharedFolderText(const std::filesystem::path& folder);

}  // namespace devbench
