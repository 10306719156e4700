#pragma once

#include <json/value.h>

#include <string>
#include <vector>

#include "tools/vendor-sim/catalog.h"
#include "tools/vendor-sim/digest_cache.h"

namespace devbench::sim {

// One file of a build as a developer receives it, with its tree ("common" or "private").
struct BuildFile {
  const CatalogFile* file;
  bool is_private;
  std::string hash;
};

// Every file of the build for this developer: common files first, then private ones, each in
// path order, with digests computed from the files on disk.
std::vector<BuildFile> FilesOfBuild(const SdkBuild& build, const Account& account,
                                    DigestCache& digests);

// The manifest document: "developerId", "sdkVersion", "changelog", "common" and "private",
// each part with "version" and "files" ({"name", "path", "hash"} plus "op" when marked).
Json::Value BuildManifest(const SdkBuild& build, const Account& account, DigestCache& digests);

// The manifest as the vendor stores it: styled JSON with three-space indentation.
std::string ManifestText(const Json::Value& manifest);

// The address path of a build file below the server root, e.g.
// "/files/2.0.0.1/private/0000000100000002/license/developer.lic".
std::string FileUrlPath(const SdkBuild& build, const Account& account, const BuildFile& file);

}  // namespace devbench::sim
