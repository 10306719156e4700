/*
 * Describes one build as one developer receives it: FilesOfBuild lists the common files and that
 * developer's private files with digests from the DigestCache, BuildManifest groups them into the
 * "common" and "private" parts, ManifestText renders the stored text, and FileUrlPath gives each
 * file's download path.
 */
#include "tools/vendor-sim/manifest_builder.h"

#include <json/json.h>

namespace devbench::sim {
namespace {

Json::Value FileObject(const SdkBuild& build, const BuildFile& entry) {
  Json::Value object(Json::objectValue);
  object["name"] = entry.file->Name();
  object["path"] = entry.file->Folder();
  object["hash"] = entry.hash;
  // A file gets "op": "1" only when its relative path is listed in run_after_install.
  if (build.run_after_install.count(entry.file->rel) != 0) object["op"] = "1";
  return object;
}

}  // namespace

std::vector<BuildFile> FilesOfBuild(const SdkBuild& build, const Account& account,
                                    DigestCache& digests) {
  std::vector<BuildFile> files;
  for (const auto& [rel, file] : build.common) {
    files.push_back({&file, false, digests.Digest(file.full)});
  }
  for (const auto& [rel, file] : build.PrivateFiles(account.DeveloperIdText())) {
    files.push_back({&file, true, digests.Digest(file.full)});
  }
  return files;
}

Json::Value BuildManifest(const SdkBuild& build, const Account& account, DigestCache& digests) {
  Json::Value manifest(Json::objectValue);
  manifest["developerId"] = account.DeveloperIdText();
  manifest["sdkVersion"] = build.version;
  manifest["changelog"] = build.changelog;
  Json::Value& common = manifest["common"];
  Json::Value& personal = manifest["private"];
  common["version"] = build.common_version;
  common["files"] = Json::Value(Json::arrayValue);
  personal["version"] = build.private_version;
  personal["files"] = Json::Value(Json::arrayValue);
  for (const BuildFile& entry : FilesOfBuild(build, account, digests)) {
    (entry.is_private ? personal : common)["files"].append(FileObject(build, entry));
  }
  return manifest;
}

std::string ManifestText(const Json::Value& manifest) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "   ";
  writer["emitUTF8"] = true;
  // The newline is appended after the JSON text, so the stored manifest ends with exactly one.
  return Json::writeString(writer, manifest) + "\n";
}

std::string FileUrlPath(const SdkBuild& build, const Account& account, const BuildFile& file) {
  std::string path = "/files/" + build.version;
  // A common file "bin/a" of version 2.0 maps to "/files/2.0/common/bin/a"; private files add the
  // developer id as a folder.
  path += file.is_private ? "/private/" + account.DeveloperIdText() + "/" : "/common/";
  return path + file.file->rel;
}

}  // namespace devbench::sim
