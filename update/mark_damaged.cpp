/*
 * Decides how a repair treats the files verification found damaged. DamagedKeys and CloudByPlace
 * rebuild, on every call, a set of context.damaged and a map of context.cloudFiles, both keyed by
 * platform::PathKey. OffersInstalledBuild reads them before the manifests are compared.
 * MarkDamagedFiles runs after the comparison and forces a fetch of damaged files the new build
 * lists. KeepOnlyDamagedFiles runs it and then resets every other entry. DropReplacedDamagedFiles
 * closes a repair by dropping what the copy kept.
 */
#include "update/mark_damaged.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/path_equality.h"
#include "update/copy_journal.h"
#include "update/kept_build.h"
#include "util/ascii_case.h"

namespace devbench {
namespace {

// PathKey lets a damaged path and a manifest installPath meet whenever the file system takes them
// for one file, so letter case decides only where the system says it does.
std::unordered_set<std::string> DamagedKeys(const UpdateContext& context) {
  std::unordered_set<std::string> keys;
  for (const std::filesystem::path& file : context.damaged) keys.insert(platform::PathKey(file));
  return keys;
}

// The map holds pointers into context.cloudFiles, so it is valid only while that vector is not
// resized; of two cloud entries with one key, emplace keeps the first.
std::unordered_map<std::string, const FileEntry*> CloudByPlace(const UpdateContext& context) {
  std::unordered_map<std::string, const FileEntry*> cloud;
  for (const FileEntry& entry : context.cloudFiles) {
    cloud.emplace(platform::PathKey(entry.installPath), &entry);
  }
  return cloud;
}

}  // namespace

bool OffersInstalledBuild(const UpdateContext& context, const std::string& installedVersion) {
  if (context.sdkVersion != installedVersion) return false;
  const std::unordered_set<std::string> damaged = DamagedKeys(context);
  const auto cloud = CloudByPlace(context);
  // all_of passes an entry that is not damaged, and passes a damaged one only when the cloud lists
  // the same place with a digest equal up to case. With no damaged files and an equal version the
  // answer is true.
  return std::all_of(context.files.begin(), context.files.end(), [&](const FileEntry& entry) {
    const std::string key = platform::PathKey(entry.installPath);
    if (!damaged.contains(key)) return true;
    const auto offered = cloud.find(key);
    return offered != cloud.end() && EqualsIgnoringCase(offered->second->hash, entry.hash);
  });
}

ResultCode MarkDamagedFiles(const UpdateEnvironment&, UpdateContext& context) {
  if (context.damaged.empty()) return ResultOk;
  const std::unordered_set<std::string> damaged = DamagedKeys(context);
  const auto cloud = CloudByPlace(context);
  for (FileEntry& entry : context.files) {
    // Entries in any state but Unchanged keep the state the comparison gave them.
    if (entry.state != FileState::Unchanged) continue;
    const std::string key = platform::PathKey(entry.installPath);
    const auto offered = cloud.find(key);
    // A damaged file the new build no longer lists has nothing to fetch, so it stays Unchanged.
    if (!damaged.contains(key) || offered == cloud.end()) continue;
    entry.state = FileState::Changed;
    // The fetched file lands at the cloud entry's tempPath, and isSelf follows the cloud entry as
    // well.
    entry.tempPath = offered->second->tempPath;
    entry.isSelf = offered->second->isSelf;
  }
  return ResultOk;
}

ResultCode KeepOnlyDamagedFiles(const UpdateEnvironment& env, UpdateContext& context) {
  context.repairsInstalledBuild = true;
  // Its result is not read; as shown, it only returns ResultOk.
  MarkDamagedFiles(env, context);
  const std::unordered_set<std::string> damaged = DamagedKeys(context);
  for (FileEntry& entry : context.files) {
    // Runs after marking, so damaged entries keep the Changed state just given, while every other
    // entry, whatever the comparison made of it, goes back to Unchanged.
    if (!damaged.contains(platform::PathKey(entry.installPath))) entry.state = FileState::Unchanged;
  }
  return ResultOk;
}

ResultCode DropReplacedDamagedFiles(const UpdateEnvironment& env, UpdateContext&) {
  // Works on the install folder from the stored settings; the context is not used.
  DropKeepingCopy(env.store, InstallFolderPath(env.store.Values().install_path));
  return ResultOk;
}

}  // namespace devbench
