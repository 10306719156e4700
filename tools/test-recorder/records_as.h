#pragma once

#include <string>
#include <string_view>

namespace devbench::recorder {

// The last line of a recording program's file names the program it stands in for, as its path
// below the SDK tree's root. Windows loads only the image in front of it, so these bytes change
// nothing but the file's digest: `note` (a build's version) gives each build its own.
inline constexpr std::string_view kRecordsAs = "records-as: ";

inline std::string RecordsAsTrailer(const std::string& rel, const std::string& note) {
  return "\n" + note + "\n" + std::string(kRecordsAs) + rel + "\n";
}

}  // namespace devbench::recorder
