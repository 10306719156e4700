/*
 * Makes each part's manifest entries for the program's own folder describe the files actually on
 * disk. For each of "common" and "private", it collects the installed manifest's entries in that
 * folder. Each matching target entry (same path and name, ignoring case) is swapped for the
 * installed one when only the installed digest matches the file on disk. Installed entries that no
 * target entry matched are appended when their file is present.
 */
#include "update/own_folder_entries.h"

#include <vector>

#include "update/digest_match.h"
#include "update/entry_path.h"
#include "update/install.h"
#include "util/ascii_case.h"
#include "util/md5.h"

namespace devbench {
namespace {

// Only the path is filled in, so LeftToUpdater decides by the entry's folder alone.
bool InOwnFolder(const Json::Value& file) {
  FileEntry entry;
  entry.path = file["path"].asString();
  return LeftToUpdater(entry);
}

// Only Windows replaces the program's folder through the updater, and its names ignore letter case.
bool SameFile(const Json::Value& a, const Json::Value& b) {
  return EqualsIgnoringCase(a["path"].asString(), b["path"].asString()) &&
         EqualsIgnoringCase(a["name"].asString(), b["name"].asString());
}

bool OnDisk(const std::filesystem::path& installFolder, const Json::Value& file) {
  const auto path = ComposeEntryPath(installFolder, file["path"].asString(), file["name"].asString());
  return path && DigestMatches(FileMd5Hex(*path), file["hash"].asString());
}

}  // namespace

void TakeOwnFolderEntriesFromDisk(const std::filesystem::path& installFolder,
                                  const Json::Value& installed, Json::Value& target) {
  for (const char* part : {"common", "private"}) {
    std::vector<Json::Value> own;
    for (const Json::Value& file : installed[part]["files"]) {
      if (InOwnFolder(file)) own.push_back(file);
    }
    if (own.empty()) continue;
    std::vector<bool> taken(own.size(), false);
    Json::Value files(Json::arrayValue);
    for (const Json::Value& file : target[part]["files"]) {
      Json::Value entry = file;
      // Because InOwnFolder is part of the loop condition, entries outside the own folder skip the
      // scan and are copied unchanged.
      for (std::size_t i = 0; i < own.size() && InOwnFolder(file); ++i) {
        if (!SameFile(file, own[i])) continue;
        taken[i] = true;
        // If both digests miss the disk, the target's entry stays; if both match, the target's
        // also stays.
        if (!OnDisk(installFolder, file) && OnDisk(installFolder, own[i])) entry = own[i];
      }
      files.append(entry);
    }
    // An untaken installed entry whose file is absent or differs is dropped, so the manifest lists
    // only what is present.
    for (std::size_t i = 0; i < own.size(); ++i) {
      if (!taken[i] && OnDisk(installFolder, own[i])) files.append(own[i]);
    }
    target[part]["files"] = files;
  }
}

}  // namespace devbench
