#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devbench {

// The team mirror's folder, as `devbench-cli mirror sync` fills it and any web server or file
// share serves it:
//   objects/ab/abcdef…       every file of the mirrored builds, named by its MD5 digest
//   builds/<version>.json    each build's manifest as the vendor gave it, for people and scripts
// Clients only ever ask for objects, by a digest the vendor gave them.

// "objects/ab/abcdef…": the digest in lower case below a folder named by its first two digits.
// The digest must be digest text (IsDigestText).
std::string MirrorObjectName(std::string_view digest);
std::filesystem::path MirrorObjectPath(const std::filesystem::path& mirror,
                                       std::string_view digest);

std::filesystem::path MirrorObjectsFolder(const std::filesystem::path& mirror);
std::filesystem::path MirrorBuildsFolder(const std::filesystem::path& mirror);
// builds/<version>.json; the version must pass BuildVersionNumbers.
std::filesystem::path MirrorBuildPath(const std::filesystem::path& mirror,
                                      std::string_view version);

// The numbers of a build version such as "2.0.0.1": decimal numbers between dots. nullopt for
// any other text, which must then never become a file name.
std::optional<std::vector<std::uint32_t>> BuildVersionNumbers(std::string_view version);

}  // namespace devbench
