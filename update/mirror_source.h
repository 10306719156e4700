#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace devbench {

// Where a client finds the team mirror's objects, from [DOWNLOAD] mirror_url: a web server
// (http:// or https://) or a folder (a file:// address or a path, such as a mounted share).
struct MirrorSource {
  std::string url;               // the web server's base address, ending with "/"; else empty
  std::filesystem::path folder;  // the folder; else empty

  bool Local() const { return !folder.empty(); }
  // The address, or the file, of the object with `digest` (digest text).
  std::string ObjectUrl(std::string_view digest) const;
  std::filesystem::path ObjectPath(std::string_view digest) const;
};

// nullopt for the empty text and for anything that is none of: an http:// or https:// address,
// a file:// address of this machine (or, on Windows, of a share: file://server/share/…), an
// absolute folder path. A relative path would depend on the folder a program starts in.
std::optional<MirrorSource> ParseMirrorAddress(std::string_view text);

}  // namespace devbench
