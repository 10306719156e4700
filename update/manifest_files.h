#pragma once

#include <json/json.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "update/update_context.h"

namespace devbench {

// The entries of a manifest's "common" and then "private" files, with kind, hash, name, path
// and op; a missing "files" or member reads as empty. nullopt when a member has a type that
// cannot be read as text.
std::optional<std::vector<FileEntry>> ReadManifestFiles(const Json::Value& manifest);

// True when the name is this program's own executable, whatever its letter case, on a system where
// the updater replaces it (platform::ReplacedThroughUpdater); elsewhere the file is the SDK's like
// any other.
bool IsSelfExecutable(const std::string& name);

// Composes installPath under `installFolder` and, when `tempFolder` is not empty, tempPath for
// every entry. The entry whose paths would leave their folder, or nullptr when all are sound.
const FileEntry* ComposeEntryPaths(std::vector<FileEntry>& entries,
                                   const std::filesystem::path& installFolder,
                                   const std::filesystem::path& tempFolder);

// Keeps one entry per file, where "one file" is what the file system takes for one path (letter
// case counts on Linux, not on Windows): a later entry for a file already listed with the same
// digest is dropped, its run mark going to the first. Call it once installPath is composed. The
// later entry that names an earlier file with another digest, or nullptr when there is none:
// such a manifest cannot be installed, as no file can hold two contents.
const FileEntry* MergeRepeatedEntries(std::vector<FileEntry>& entries);

}  // namespace devbench
