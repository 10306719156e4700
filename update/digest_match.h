#pragma once

#include <string_view>

#include "util/ascii_case.h"

namespace devbench {

// A file's digest matches the manifest's ignoring letter case; an unreadable file (empty digest)
// never matches, not even an empty manifest entry.
inline bool DigestMatches(std::string_view fileDigest, std::string_view expected) {
  return !fileDigest.empty() && EqualsIgnoringCase(fileDigest, expected);
}

}  // namespace devbench
