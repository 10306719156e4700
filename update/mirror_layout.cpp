/*
 * Maps digests and versions to places in the mirror folder, and parses build versions so that only
 * plain dotted decimals ever become file names.
 */
#include "update/mirror_layout.h"

#include "platform/path_text.h"
#include "util/ascii_case.h"

namespace devbench {

std::string MirrorObjectName(std::string_view digest) {
  const std::string lower = AsciiLowered(digest);
  // Example: a digest "ABCD…" becomes "objects/ab/abcd…".
  return "objects/" + lower.substr(0, 2) + "/" + lower;
}

std::filesystem::path MirrorObjectPath(const std::filesystem::path& mirror,
                                       std::string_view digest) {
  return (mirror / platform::PathFromUtf8(MirrorObjectName(digest))).lexically_normal();
}

std::filesystem::path MirrorObjectsFolder(const std::filesystem::path& mirror) {
  return mirror / "objects";
}

std::filesystem::path MirrorBuildsFolder(const std::filesystem::path& mirror) {
  return mirror / "builds";
}

std::filesystem::path MirrorBuildPath(const std::filesystem::path& mirror,
                                      std::string_view version) {
  return MirrorBuildsFolder(mirror) / platform::PathFromUtf8(std::string(version) + ".json");
}

std::optional<std::vector<std::uint32_t>> BuildVersionNumbers(std::string_view version) {
  // Nine digits keep every number inside 32 bits.
  constexpr std::size_t kMostDigits = 9;
  std::vector<std::uint32_t> numbers;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = version.find('.', start);
    // When no dot is left, `dot - start` wraps around and substr takes the rest of the text.
    const std::string_view part = version.substr(start, dot - start);
    // An empty part rejects "", "2..0", ".2" and "2."; a tenth digit rejects the whole version.
    if (part.empty() || part.size() > kMostDigits) return std::nullopt;
    std::uint32_t number = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      // At most nine digits, so the largest value is 999,999,999, below the 32-bit limit of
      // 4,294,967,295.
      number = number * 10 + static_cast<std::uint32_t>(c - '0');
    }
    numbers.push_back(number);
    if (dot == std::string_view::npos) return numbers;
    start = dot + 1;
  }
}

}  // namespace devbench
