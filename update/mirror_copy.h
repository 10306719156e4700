#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace devbench {

// Copies the object `object` of a mirror folder (a share, a file:// address) to `destination`
// and checks it against `digest`, the vendor's. Empty when `destination` now holds the file and
// `fetchedDigest` its digest; otherwise why not, for the log, and whatever the copy left at
// `destination` is removed.
std::string CopyMirrorObject(const std::filesystem::path& object,
                             const std::filesystem::path& destination, std::string_view digest,
                             std::string& fetchedDigest);

}  // namespace devbench
