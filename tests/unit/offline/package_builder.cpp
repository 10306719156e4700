/*
 * Builds the zip archives and SDK package contents used by the offline tests. BuildZip picks a
 * producer. Info-ZIP runs over a folder tree written from the entries. The Python producers encode
 * the entries as JSON with hex-coded bytes and feed them to an embedded zipfile script. Both send
 * their console output to producer-output.txt in the work folder. RecordingProgram, ManifestOf and
 * PackageEntries build a package from SdkFile values: a manifest listing each file's MD5 under
 * "common", then the entries with the manifest first.
 */
#include "tests/unit/offline/package_builder.h"

#include <algorithm>
#include <fstream>

#include "platform/path_text.h"
#include "tests/support/links.h"
#include "tests/support/recording_program.h"
#include "tests/support/vendor_sim_process.h"
#include "util/md5.h"

namespace devbench::test {
namespace {

namespace fs = std::filesystem;

// The script writes each entry with a fixed timestamp and Unix mode bits in the upper half of
// external_attr, so folders and links keep their kind. A link's target is written as its data.
constexpr const char* kPythonWriter = R"(
import json, stat, sys, zipfile

spec = json.load(open(sys.argv[1], encoding="utf-8"))
out_file = sys.argv[2]
method = zipfile.ZIP_DEFLATED if spec["deflate"] else zipfile.ZIP_STORED
modes = {"file": stat.S_IFREG | 0o644, "folder": stat.S_IFDIR | 0o755, "link": stat.S_IFLNK | 0o777}
with zipfile.ZipFile(out_file, "w", method) as archive:
    for entry in spec["entries"]:
        if entry["kind"] == "gap":
            # zipfile seeks to start_dir before each entry, so this leaves a hole.
            archive.start_dir += entry["gap"]
            continue
        info = zipfile.ZipInfo(entry["name"], date_time=(2024, 1, 1, 0, 0, 0))
        info.create_system = 3
        info.external_attr = modes[entry["kind"]] << 16
        info.compress_type = method
        data = bytes.fromhex(entry["hex"])
        if entry["kind"] == "folder":
            archive.writestr(info, b"")
        else:
            with archive.open(info, "w", force_zip64=spec["zip64"]) as out:
                out.write(data)
)";

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  // Each byte becomes two lowercase digits, high nibble first (0xff gives "ff"), so bytes.fromhex
  // in the script recovers every byte, zeros included.
  for (unsigned char c : bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 0x0F]);
  }
  return hex;
}

const char* KindName(ZipEntry::Kind kind) {
  switch (kind) {
    case ZipEntry::Kind::File:
      return "file";
    case ZipEntry::Kind::Folder:
      return "folder";
    case ZipEntry::Kind::Link:
      return "link";
    case ZipEntry::Kind::Gap:
      return "gap";
  }
  // Reached only for a value outside the enumeration.
  return "file";
}

void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  // The file is opened in binary and truncated, so "\r\n" and zero bytes are written unchanged and
  // an older file is replaced.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

bool BuildWithPython(Producer producer, const std::vector<ZipEntry>& entries, const fs::path& out,
                     const fs::path& work) {
  Json::Value spec;
  // Only PythonZip64 deflates and forces ZIP64 sizes; Python and PythonOver4GiB store their
  // entries.
  spec["deflate"] = producer == Producer::PythonZip64;
  spec["zip64"] = producer == Producer::PythonZip64;
  spec["entries"] = Json::Value(Json::arrayValue);
  for (const ZipEntry& entry : entries) {
    // Gaps are dropped for every producer but PythonOver4GiB, so the same entry list gives a
    // compact archive for the others.
    if (entry.kind == ZipEntry::Kind::Gap && producer != Producer::PythonOver4GiB) continue;
    Json::Value item;
    item["name"] = entry.name;
    item["kind"] = KindName(entry.kind);
    item["hex"] = Hex(entry.bytes);
    // The gap size is written for every entry, but the script reads it only for gaps.
    item["gap"] = Json::UInt64(entry.gapBytes);
    spec["entries"].append(item);
  }
  WriteText(work / "zip-writer.py", kPythonWriter);
  WriteText(work / "zip-spec.json", spec.toStyledString());
  // The archive's name is an argument of its own: under Wine it reaches python3 as a Linux path.
  return RunProgram({"python3", (work / "zip-writer.py").string(),
                     (work / "zip-spec.json").string(), out.string()},
                    work / "producer-output.txt") == 0;
}

bool BuildWithInfoZip(const std::vector<ZipEntry>& entries, const fs::path& out,
                      const fs::path& work) {
  const fs::path tree = work / "zip-tree";
  // The tree is cleared first so entries from an earlier build in the same work folder stay out of
  // this archive.
  fs::remove_all(tree);
  fs::create_directories(tree);
  for (const ZipEntry& entry : entries) {
    const fs::path target = tree / platform::PathFromUtf8(entry.name);
    switch (entry.kind) {
      case ZipEntry::Kind::File:
        WriteText(target, entry.bytes);
        break;
      case ZipEntry::Kind::Folder:
        fs::create_directories(target);
        break;
      case ZipEntry::Kind::Link:
        fs::create_directories(target.parent_path());
        // The link's target is the entry's bytes, taken as a path as it stands.
        fs::create_symlink(entry.bytes, target);
        break;
      case ZipEntry::Kind::Gap:
        // The tree cannot express a hole, so gaps are ignored here.
        break;
    }
  }
  // The paths go in as positional arguments $1 and $2 rather than into the command text, so spaces
  // or quotes in them need no escaping. -r takes the whole tree, -y stores links as links and -X
  // leaves out extra file attributes.
  return RunProgram({"sh", "-c", "cd \"$1\" && exec zip -q -r -y -X \"$2\" .", "sh", tree.string(),
                     out.string()},
                    work / "producer-output.txt") == 0;
}

}  // namespace

const char* ProducerName(Producer producer) {
  switch (producer) {
    case Producer::InfoZip:
      return "InfoZip";
    case Producer::Python:
      return "Python";
    case Producer::PythonZip64:
      return "PythonZip64";
    case Producer::PythonOver4GiB:
      return "PythonOver4GiB";
  }
  return "?";
}

bool BuildZip(Producer producer, const std::vector<ZipEntry>& entries, const fs::path& out,
              const fs::path& work) {
  fs::create_directories(work);
  // Removing the old archive means a failed producer cannot leave an earlier archive behind to be
  // unpacked.
  fs::remove(out);
  // Info-ZIP takes a link from the file system; where none can be made (Wine), Python writes the
  // same entry.
  const bool linked = std::any_of(entries.begin(), entries.end(), [](const ZipEntry& entry) {
    return entry.kind == ZipEntry::Kind::Link;
  });
  // Info-ZIP runs only when no link entry is asked for or links can be made. Otherwise the Python
  // script writes the archive, stored and without gaps, because the producer is InfoZip.
  if (producer == Producer::InfoZip && (!linked || test::CanCreateLinks())) {
    return BuildWithInfoZip(entries, out, work);
  }
  return BuildWithPython(producer, entries, out, work);
}

SdkFile RecordingProgram(const std::string& path, const std::string& name, bool op) {
  // A root file has no folder prefix: ("", "tool") gives "tool", and ("bin", "tool") gives
  // "bin/tool".
  const std::string rel = path.empty() ? name : path + "/" + name;
  return {path, name, RecordingProgramBytes(rel), op};
}

Json::Value ManifestOf(const std::vector<SdkFile>& files, const std::string& developerId,
                       const std::string& sdkVersion) {
  Json::Value manifest;
  manifest["developerId"] = developerId;
  manifest["sdkVersion"] = sdkVersion;
  manifest["changelog"] = "Fixes for the test build";
  manifest["common"]["version"] = sdkVersion;
  manifest["common"]["files"] = Json::Value(Json::arrayValue);
  manifest["private"]["version"] = sdkVersion;
  // The private section carries the version but lists no files; every file goes under common.
  manifest["private"]["files"] = Json::Value(Json::arrayValue);
  for (const SdkFile& file : files) {
    Json::Value item;
    item["path"] = file.path;
    item["name"] = file.name;
    item["hash"] = Md5Hex(file.bytes);
    // "op" appears only for files that set it, and always as the string "1".
    if (file.op) item["op"] = "1";
    manifest["common"]["files"].append(item);
  }
  return manifest;
}

std::vector<ZipEntry> PackageEntries(const std::vector<SdkFile>& files,
                                     const std::string& manifestText) {
  // The manifest is always the first entry, named all_file_json.json.
  std::vector<ZipEntry> entries{{"all_file_json.json", manifestText}};
  for (const SdkFile& file : files) {
    entries.push_back({file.path.empty() ? file.name : file.path + "/" + file.name, file.bytes});
  }
  return entries;
}

}  // namespace devbench::test
