/*
 * Escapes an address's path by splitting it at each "/", keeping the first three pieces as they
 * are (the scheme, the empty piece between the slashes, and the host), and escaping each later
 * piece before joining them again with "/".
 */
#include "update/uri_escape.h"

#include <vector>

namespace devbench {
namespace {

std::string EscapeSegment(const std::string& segment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : segment) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // High nibble first, then low, so a blank (0x20) becomes "%20".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

}  // namespace

std::string EscapeUriPath(const std::string& uri) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  for (std::size_t slash; (slash = uri.find('/', start)) != std::string::npos; start = slash + 1) {
    segments.push_back(uri.substr(start, slash - start));
  }
  segments.push_back(uri.substr(start));
  if (segments.size() <= 3) return {};

  std::string out = segments[0] + "/" + segments[1] + "/" + segments[2] + "/";
  for (std::size_t i = 3; i < segments.size(); ++i) {
    if (i > 3) out.push_back('/');
    out += EscapeSegment(segments[i]);
  }
  return out;
}

}  // namespace devbench
