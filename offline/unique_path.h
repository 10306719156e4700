#pragma once

#include <filesystem>

namespace devbench {

// The file name an offline package is saved under unless the developer types another.
inline constexpr const char* kPackageFileName = "tarn_offline_package.zip";

// `file` itself while nothing exists there; otherwise the first free "name (2).ext",
// "name (3).ext", ..., the way the desktop shell names a copy.
std::filesystem::path MakeUniquePath(const std::filesystem::path& file);

// The package file on the developer's desktop (created when missing), made unique.
std::filesystem::path DefaultPackagePath();

// The package file in a folder the developer picked: trailing separators dropped, the package
// name appended, made unique and normalised.
std::filesystem::path PackagePathInFolder(const std::filesystem::path& folder);

}  // namespace devbench
