#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/privileges.h"

namespace devbench::platform {

enum class FolderAccess { kMissing, kWritable, kReadOnly };
using FolderProbe = std::function<FolderAccess(const std::filesystem::path&)>;

// What this process may do with `path`: missing, or a folder it can create entries in, or
// neither (read-only, not a folder, or not reachable).
FolderAccess ProbeFolder(const std::filesystem::path& path);

// True when `folder` can be written or, not made yet, created: its nearest existing parent
// decides.
bool CanWriteFolder(const std::filesystem::path& folder, const FolderProbe& probe);

// The folders `gate` needs written in `setup`.
std::vector<std::filesystem::path> GateFolders(const InstallationSetup& setup,
                                               const std::string& install_path, AdminGate gate);

// IsRunningAsAdmin with what it looks at handed in.
bool HasGateRights(bool root, const std::vector<std::filesystem::path>& folders,
                   const FolderProbe& probe);

}  // namespace devbench::platform
