#include "update/mirror_source.h"

#include "platform/path_text.h"
#include "update/mirror_layout.h"
#include "util/ascii_case.h"

namespace devbench {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = AsciiLower(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// "%20" and the like back to their bytes; nullopt for a "%" without two hexadecimal digits, or
// one that would hide a NUL byte in the path.
std::optional<std::string> PercentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Two characters must follow the "%": "%2" at the end of the text is rejected.
    const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
    // "%00" is rejected so no NUL byte can cut the path short.
    if (low < 0 || (high == 0 && low == 0)) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && EqualsIgnoringCase(text.substr(0, start.size()), start);
}

std::optional<std::filesystem::path> FileUrlFolder(std::string_view rest) {
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, slash);
  const std::optional<std::string> decoded = PercentDecoded(rest.substr(slash));
  if (!decoded) return std::nullopt;
  std::string path = *decoded;
  // file:///C:/mirror names the folder C:/mirror.
  if (path.size() >= 3 && path[0] == '/' && path[2] == ':') path.erase(0, 1);
  // "localhost", in any case, counts as this machine, like an empty host.
  if (!host.empty() && !EqualsIgnoringCase(host, "localhost")) {
    // Another machine's share: only where the system reads //server/share as one (Windows).
    const std::filesystem::path share = platform::PathFromUtf8("//" + std::string(host) + path);
    // Where "//server/share" has no root name, as off Windows, the address is rejected.
    if (!share.has_root_name()) return std::nullopt;
    return share;
  }
  return platform::PathFromUtf8(path);
}

}  // namespace

std::string MirrorSource::ObjectUrl(std::string_view digest) const {
  return url + MirrorObjectName(digest);
}

std::filesystem::path MirrorSource::ObjectPath(std::string_view digest) const {
  return MirrorObjectPath(folder, digest);
}

std::optional<MirrorSource> ParseMirrorAddress(std::string_view text) {
  MirrorSource source;
  if (StartsWithIgnoringCase(text, "http://") || StartsWithIgnoringCase(text, "https://")) {
    const std::size_t host = text.find("://") + 3;
    if (host >= text.size() || text[host] == '/') return std::nullopt;
    source.url = std::string(text);
    // The trailing slash lets ObjectUrl append "objects/…" directly.
    if (source.url.back() != '/') source.url.push_back('/');
    return source;
  }
  std::optional<std::filesystem::path> folder;
  if (StartsWithIgnoringCase(text, "file://")) {
    folder = FileUrlFolder(text.substr(7));
  } else if (!text.empty() && text.find('\0') == std::string_view::npos) {
    folder = platform::PathFromUtf8(text);
  }
  // On Windows, "/srv" has no drive or share and so is not absolute either, and is rejected.
  if (!folder || !folder->is_absolute()) return std::nullopt;
  source.folder = folder->lexically_normal();
  return source;
}

}  // namespace devbench
