#pragma once

#include <string>
#include <string_view>

namespace devbench::recorder {

// Lines after a recording program's image say what it does: "records-as: <rel>" names the
// program it stands in for, as its path below the SDK tree's root, and "exits-with: <n>" its exit
// status (0 when absent). Windows loads only the image in front of them, so these bytes change
// nothing but the file's digest: `note` (a build's version) gives each build its own.
inline constexpr std::string_view kRecordsAs = "records-as: ";
inline constexpr std::string_view kExitsWith = "exits-with: ";

inline std::string RecordsAsTrailer(const std::string& rel, const std::string& note) {
  return "\n" + note + "\n" + std::string(kRecordsAs) + rel + "\n";
}

inline std::string ExitsWithTrailer(int status) {
  return "\n" + std::string(kExitsWith) + std::to_string(status) + "\n";
}

}  // namespace devbench::recorder
