#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/vendor-sim/catalog.h"
#include "tools/vendor-sim/digest_cache.h"
#include "tools/vendor-sim/manifest_builder.h"

namespace devbench::sim {

struct Package {
  std::string name;      // file name, e.g. "Kavrin SDK 2.0.0.1.zip"
  std::string url_path;  // "/packages/<version>/<developer id>/<name>"
  std::filesystem::path file;
  std::uint64_t size = 0;
  std::string md5;
};

// Writes an offline package: "all_file_json.json" (the manifest as the client stores it) at the
// root, then every file at its relative path. Entries are stored uncompressed, which keeps a
// large synthetic SDK quick to pack; names are flagged as UTF-8.
bool WritePackageZip(const std::filesystem::path& out, const std::string& manifest_text,
                     const std::vector<BuildFile>& files, std::string& error);

// Builds each developer's package of a build once, on first request, below dir.
class PackageCache {
 public:
  explicit PackageCache(std::filesystem::path dir) : dir_(std::move(dir)) {}
  std::optional<Package> Get(const SdkBuild& build, const Account& account, DigestCache& digests,
                             std::string& error);

 private:
  std::filesystem::path dir_;
  std::mutex mutex_;
  std::map<std::string, Package> packages_;
};

}  // namespace devbench::sim
