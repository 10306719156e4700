#include "update/manifest_files.h"

#include "update/entry_path.h"
#include "util/ascii_case.h"

namespace devbench {
namespace {

void AppendPart(const Json::Value& part, std::int32_t kind, std::vector<FileEntry>& out) {
  for (const Json::Value& file : part["files"]) {
    FileEntry entry;
    entry.kind = kind;
    entry.hash = file["hash"].asString();
    entry.name = file["name"].asString();
    entry.path = file["path"].asString();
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

bool IsSelfExecutable(const std::string& name) { return EqualsIgnoringCase(name, "devbench.exe"); }

const FileEntry* ComposeEntryPaths(std::vector<FileEntry>& entries,
                                   const std::filesystem::path& installFolder,
                                   const std::filesystem::path& tempFolder) {
  for (FileEntry& entry : entries) {
    const auto install = ComposeEntryPath(installFolder, entry.path, entry.name);
    if (!install) return &entry;
    entry.installPath = *install;
    if (tempFolder.empty()) continue;
    const auto temp = ComposeEntryPath(tempFolder, entry.path, entry.name);
    if (!temp) return &entry;
    entry.tempPath = *temp;
  }
  return nullptr;
}

}  // namespace devbench
