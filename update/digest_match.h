#pragma once

#include <algorithm>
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

// 32 hexadecimal digits of either letter case: the only digest text that may become part of a
// file name, as the vendor's manifest is not trusted to hold nothing else.
inline bool IsDigestText(std::string_view digest) {
  if (digest.size() != 32) return false;
  return std::all_of(digest.begin(), digest.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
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
