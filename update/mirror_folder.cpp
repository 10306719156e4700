/*
 * Reads and maintains a team mirror's folder. ForEachObjectFile walks objects/ two levels deep,
 * skipping symbolic links, and IsObject picks out files named by their own lower-case digest.
 * MirrorBuildVersions and BuildDigests read builds/, and PruneMirror combines both: it collects
 * the digests of the kept manifests, removes the other manifests, then removes every objects/ file
 * whose digest no kept build names.
 */
#include "update/mirror_folder.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "account/json_text.h"
#include "platform/path_text.h"
#include "update/digest_match.h"
#include "update/manifest_files.h"
#include "update/mirror_layout.h"
#include "util/ascii_case.h"
#include "util/md5.h"

namespace devbench {
namespace {

// Calls `each` with every regular file two levels below objects/ and its name.
void ForEachObjectFile(
    const std::filesystem::path& mirror,
    const std::function<void(const std::filesystem::directory_entry&, const std::string&)>& each) {
  // An error opening a folder leaves its iterator at the end, so a missing objects/ folder yields
  // no files.
  std::error_code ec;
  for (const auto& folder : std::filesystem::directory_iterator(MirrorObjectsFolder(mirror), ec)) {
    std::error_code kind;
    // is_directory follows links, so the separate is_symlink check is what keeps a linked folder
    // from being walked.
    if (!folder.is_directory(kind) || folder.is_symlink(kind)) continue;
    std::error_code inner;
    for (const auto& file : std::filesystem::directory_iterator(folder.path(), inner)) {
      if (!file.is_regular_file(kind) || file.is_symlink(kind)) continue;
      each(file, platform::PathToUtf8(file.path().filename()));
    }
  }
}

// An object's name: its digest in lower case, in the folder of its first two digits.
bool IsObject(const std::filesystem::directory_entry& file, const std::string& name) {
  // Example: "ab12…" in folder "ab" is an object; the same name in "cd", or "AB12…", is not.
  return IsDigestText(name) && name == AsciiLowered(name) &&
         platform::PathToUtf8(file.path().parent_path().filename()) == name.substr(0, 2);
}

bool NewerVersion(const std::string& a, const std::string& b) {
  // Both versions must pass BuildVersionNumbers or the dereference fails. Vectors compare element
  // by element: "2.10" is newer than "2.9", and "2.0.1" newer than "2.0".
  return *BuildVersionNumbers(a) > *BuildVersionNumbers(b);
}

}  // namespace

std::vector<std::string> MirrorBuildVersions(const std::filesystem::path& mirror) {
  std::vector<std::string> versions;
  std::error_code ec;
  for (const auto& file : std::filesystem::directory_iterator(MirrorBuildsFolder(mirror), ec)) {
    std::error_code kind;
    if (!file.is_regular_file(kind) || file.path().extension() != ".json") continue;
    std::string version = platform::PathToUtf8(file.path().stem());
    // Stems that are no version are skipped, so NewerVersion may dereference and no such stem ever
    // becomes a path.
    if (BuildVersionNumbers(version)) versions.push_back(std::move(version));
  }
  std::sort(versions.begin(), versions.end(), NewerVersion);
  return versions;
}

std::optional<std::set<std::string>> BuildDigests(const std::filesystem::path& manifest) {
  std::ifstream in(manifest, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Json::Value root;
  // istreambuf_iterator does not set the stream's state, so `in` is false only when the file could
  // not be opened.
  if (!in || !ParseJson(text, root) || !root.isObject()) return std::nullopt;
  const auto entries = ReadManifestFiles(root);
  if (!entries) return std::nullopt;
  std::set<std::string> digests;
  for (const FileEntry& entry : *entries) {
    // One entry without digest text rejects the whole manifest, so nothing is kept or removed on a
    // guess.
    if (!IsDigestText(entry.hash)) return std::nullopt;
    digests.insert(AsciiLowered(entry.hash));
  }
  return digests;
}

MirrorObjects CountMirrorObjects(const std::filesystem::path& mirror) {
  MirrorObjects found;
  ForEachObjectFile(mirror, [&found](const auto& file, const std::string& name) {
    if (!IsObject(file, name)) return;
    std::error_code ec;
    const std::uintmax_t size = file.file_size(ec);
    ++found.count;
    // A file whose size cannot be read still counts, with zero bytes.
    found.bytes += ec ? 0 : size;
  });
  return found;
}

MirrorObjects CountMirrorObjects(const std::filesystem::path& mirror,
                                 const std::set<std::string>& digests) {
  MirrorObjects found;
  for (const std::string& digest : digests) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(MirrorObjectPath(mirror, digest), ec);
    // Any failure, a missing object included, leaves the digest out of both count and bytes.
    if (ec) continue;
    ++found.count;
    found.bytes += size;
  }
  return found;
}

std::size_t VerifyMirrorObjects(const std::filesystem::path& mirror,
                                const std::function<void(const FileFinding&)>& damaged) {
  std::size_t checked = 0;
  ForEachObjectFile(mirror, [&](const auto& file, const std::string& name) {
    if (!IsObject(file, name)) return;
    ++checked;
    std::error_code error;
    const std::string digest = FileMd5Hex(file.path(), error);
    if (!error && digest == name) return;
    FileFinding finding;
    // A read error makes the object unreadable; a digest that differs from the name makes it
    // changed.
    finding.verdict = error ? FileVerdict::Unreadable : FileVerdict::Changed;
    finding.file = MirrorObjectName(name);
    finding.reason = error ? error.message() : std::string();
    finding.damage = true;
    damaged(finding);
  });
  return checked;
}

std::error_code PruneMirror(const std::filesystem::path& mirror,
                            const std::vector<std::string>& keep, std::size_t& removedObjects) {
  removedObjects = 0;
  std::set<std::string> kept;
  for (const std::string& version : keep) {
    const auto digests = BuildDigests(MirrorBuildPath(mirror, version));
    // Every kept manifest is read before anything is removed; one failure stops the prune with
    // io_error.
    if (!digests) return std::make_error_code(std::errc::io_error);
    kept.insert(digests->begin(), digests->end());
  }
  std::error_code first;
  for (const std::string& version : MirrorBuildVersions(mirror)) {
    if (std::find(keep.begin(), keep.end(), version) != keep.end()) continue;
    std::error_code ec;
    std::filesystem::remove(MirrorBuildPath(mirror, version), ec);
    // A failure is recorded if it is the first, and removal goes on.
    if (ec && !first) first = ec;
  }
  ForEachObjectFile(mirror, [&](const auto& file, const std::string& name) {
    // An object, or the part file of one ("<digest>.<digest>.part"), goes with its digest.
    if (name.size() >= 32 && kept.contains(AsciiLowered(name.substr(0, 32)))) return;
    std::error_code ec;
    std::filesystem::remove(file.path(), ec);
    if (ec && !first) first = ec;
    // Only removed objects are counted, not part files or stray files.
    if (!ec && IsObject(file, name)) ++removedObjects;
  });
  return first;
}

}  // namespace devbench
