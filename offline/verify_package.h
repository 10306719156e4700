#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "offline/package_reader.h"
#include "update/update_context.h"

namespace devbench {

// Reads the manifest inside an opened package as the import reads the unpacked one: every file
// placed below `installFolder` and context.tempDir. On failure context.updateFailText says why.
ResultCode ReadManifestInPackage(const PackageReader& reader, const std::filesystem::path& package,
                                 const std::filesystem::path& installFolder,
                                 UpdateContext& context);

struct PackageCheck {
  std::size_t filesChecked = 0;  // manifest files found with their digest
  std::size_t problems = 0;
  std::string sdkVersion;  // as the manifest names it, once it could be read
};

// Checks an offline package where it lies, unpacking nothing: the archive's structure, every
// entry's name by the import's rules, the manifest, and every file it lists against its digest.
// Each problem is handed to `problem` as a translated text. No problems means the package would
// import cleanly.
PackageCheck VerifyPackage(const std::filesystem::path& package,
                           const std::function<void(const std::string&)>& problem);

}  // namespace devbench
