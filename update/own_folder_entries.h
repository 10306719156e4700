#pragma once

#include <json/json.h>

#include <filesystem>

namespace devbench {

// Where this program's own folder is replaced by the updater alone, once the program has ended, a
// rollback leaves that folder's files as they are. The target build's manifest `target` then
// lists each of them with the entry, its own or the installed manifest's, whose digest is the file
// on the disk (its own where neither is), plus the files of that folder that only `installed`
// lists and that are there: the stored manifest describes the installation. May throw what
// JsonCpp throws for a member of the wrong type.
void TakeOwnFolderEntriesFromDisk(const std::filesystem::path& installFolder,
                                  const Json::Value& installed, Json::Value& target);

}  // namespace devbench
