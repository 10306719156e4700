#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "update/verify_installation.h"

namespace devbench {

// What lies in a team mirror's folder (see mirror_layout.h), and its upkeep.

// The versions of builds/<version>.json, newest first; other files there are no builds.
std::vector<std::string> MirrorBuildVersions(const std::filesystem::path& mirror);

// The digests (lower case) of every file a stored build manifest names; nullopt when it cannot
// be read or names a file by anything but a digest.
std::optional<std::set<std::string>> BuildDigests(const std::filesystem::path& manifest);

struct MirrorObjects {
  std::size_t count = 0;
  std::uint64_t bytes = 0;
};
// The objects under objects/ (files named by a digest in the folder of its first two digits);
// the part files of an unfinished sync are none.
MirrorObjects CountMirrorObjects(const std::filesystem::path& mirror);
// Of `digests`, the objects the mirror holds.
MirrorObjects CountMirrorObjects(const std::filesystem::path& mirror,
                                 const std::set<std::string>& digests);

// Reads every object and compares its digest with its name; each one that differs or cannot be
// read is reported as changed or unreadable ("objects/ab/abcdef…"). Reads only.
std::size_t VerifyMirrorObjects(const std::filesystem::path& mirror,
                                const std::function<void(const FileFinding&)>& damaged);

// Removes the build manifests of every version but `keep`, then every file under objects/ that
// belongs to none of the kept builds (objects and unfinished part files alike). A kept manifest
// that cannot be read stops it before anything is removed. Symbolic links are left alone, never
// followed. The first failure, or no error.
std::error_code PruneMirror(const std::filesystem::path& mirror,
                            const std::vector<std::string>& keep, std::size_t& removedObjects);

}  // namespace devbench
