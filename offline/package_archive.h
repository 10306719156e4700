#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "util/result_code.h"

namespace devbench {

// How unpacking an offline package went.
struct UnpackOutcome {
  ResultCode result = ResultOk;  // ResultUnzipFailed when the archive is unreadable or refused
  std::string refusedEntry;      // the name of the entry the archive was refused for
  // When it was refused for want of room: what its files declare, and what the disk has left.
  std::uint64_t neededBytes = 0;
  std::uint64_t availableBytes = 0;
};

// Where an archive entry of the name `name` is unpacked below `folder`: a name ending in a
// separator is a folder. nullopt when the name would land outside `folder` (absolute, "..", a
// drive, "\" used as a separator to the same end), so the whole archive is refused.
struct UnpackTarget {
  std::filesystem::path path;
  bool folder = false;
};
std::optional<UnpackTarget> PlanUnpackTarget(const std::filesystem::path& folder,
                                             const std::string& name);

// Empties the folder packages are unpacked into, creating it when missing. A link in the
// folder's place is replaced by a real folder, and links inside are removed as links: the
// clearing never reaches anything outside. The first failure, or none: a folder that still holds
// something would have the package written through what is left in it.
std::error_code PrepareUnpackFolder(const std::filesystem::path& folder);

// Unpacks the zip archive (ZIP64 included) into `folder`. Every entry is checked before anything
// is written: a name that would land outside `folder` (absolute, "..", a drive, "\" used as a
// separator to the same end) or an entry recorded as a symbolic link refuses the whole archive,
// and so do files whose declared sizes add up to more than the folder's file system has left.
// Otherwise folders are created and files written; an entry that cannot be written, or that
// holds more bytes than it declares, is logged and left out, which the manifest check after
// unpacking reports.
UnpackOutcome UnpackPackage(const std::filesystem::path& archive,
                            const std::filesystem::path& folder);

}  // namespace devbench
