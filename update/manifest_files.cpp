/*
 * Turns a manifest's "common" and "private" file lists into FileEntry values, composes their
 * absolute install and download paths, and collapses entries naming one installed file. "common"
 * entries get kind 0 and come before "private" ones with kind 1. Because MergeRepeatedEntries
 * keeps the earliest entry, a file listed in both parts keeps its "common" entry.
 */
#include "update/manifest_files.h"

#include <unordered_map>

#include "platform/path_equality.h"
#include "platform/self_replacement.h"
#include "update/entry_path.h"
#include "util/ascii_case.h"

namespace devbench {
namespace {

void AppendPart(const Json::Value& part, std::int32_t kind, std::vector<FileEntry>& out) {
  // A missing "files" member iterates as empty.
  for (const Json::Value& file : part["files"]) {
    FileEntry entry;
    entry.kind = kind;
    entry.hash = file["hash"].asString();
    entry.name = file["name"].asString();
    entry.path = file["path"].asString();
    // Any non-empty "op" string marks the file to run; its content is not otherwise used.
    entry.op = !file["op"].asString().empty();
    out.push_back(std::move(entry));
  }
}

}  // namespace

std::optional<std::vector<FileEntry>> ReadManifestFiles(const Json::Value& manifest) {
  std::vector<FileEntry> entries;
  try {
    AppendPart(manifest["common"], 0, entries);
    AppendPart(manifest["private"], 1, entries);
  } catch (const std::exception&) {
    return std::nullopt;  // a member of a type JsonCpp will not turn into text
  }
  return entries;
}

bool IsSelfExecutable(const std::string& name) {
  return platform::ReplacedThroughUpdater() && EqualsIgnoringCase(name, "devbench.exe");
}

const FileEntry* ComposeEntryPaths(std::vector<FileEntry>& entries,
                                   const std::filesystem::path& installFolder,
                                   const std::filesystem::path& tempFolder) {
  for (FileEntry& entry : entries) {
    const auto install = ComposeEntryPath(installFolder, entry.path, entry.name);
    if (!install) return &entry;
    entry.installPath = *install;
    // With an empty tempFolder only installPath is composed. The first entry either path rejects
    // is returned, and later entries are left as they were.
    if (tempFolder.empty()) continue;
    const auto temp = ComposeEntryPath(tempFolder, entry.path, entry.name);
    if (!temp) return &entry;
    entry.tempPath = *temp;
  }
  return nullptr;
}

const FileEntry* MergeRepeatedEntries(std::vector<FileEntry>& entries) {
  std::unordered_map<std::string, std::size_t> firstOf;
  std::vector<bool> repeated(entries.size(), false);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Keyed on the composed install path, so this must run after ComposeEntryPaths.
    const auto [first, added] = firstOf.emplace(platform::PathKey(entries[i].installPath), i);
    if (added) continue;
    FileEntry& earlier = entries[first->second];
    // A repeat with the same hash (ignoring case) is dropped and its op is ORed into the first
    // entry. A different hash returns the later entry at once, before any compaction.
    if (!EqualsIgnoringCase(entries[i].hash, earlier.hash)) return &entries[i];
    earlier.op = earlier.op || entries[i].op;
    repeated[i] = true;
  }
  std::vector<FileEntry> kept;
  kept.reserve(entries.size());
  // The second pass keeps the original order, minus the repeats.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!repeated[i]) kept.push_back(std::move(entries[i]));
  }
  entries = std::move(kept);
  return nullptr;
}

}  // namespace devbench
