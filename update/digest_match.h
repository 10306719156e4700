#pragma once

#include <string>
#include <string_view>
#include <system_error>

#include "util/ascii_case.h"

namespace devbench {

// A file's digest matches the manifest's ignoring letter case; an unreadable file (empty digest)
// never matches, not even an empty manifest entry.
inline bool DigestMatches(std::string_view fileDigest, std::string_view expected) {
  return !fileDigest.empty() && EqualsIgnoringCase(fileDigest, expected);
}

// The reason given when a file read back is not the one that was verified: it was changed since.
inline std::error_code DigestMismatch() {
  class Category : public std::error_category {
   public:
    const char* name() const noexcept override { return "digest"; }
    std::string message(int) const override { return "MD5与校验时不符，文件已被改动"; }
  };
  static const Category category;
  return {1, category};
}

}  // namespace devbench
