/*
 * Converts between UTF-8 and UTF-16 bytes of a chosen byte order with iconv. No byte-order mark is
 * stripped or added.
 */
#include "platform/common/utf16_bytes.h"

#include <iconv.h>

namespace devbench::platform {
namespace {

// Selects the explicit-order charset name that iconv takes.
const char* CharsetOf(bool big_endian) { return big_endian ? "UTF-16BE" : "UTF-16LE"; }

std::optional<std::string> Convert(std::string_view in, const char* to, const char* from) {
  const iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Either way a character grows at most to twice its bytes (one UTF-8 byte, two UTF-16 ones).
  std::string out(in.size() * 2, '\0');
  char* in_at = const_cast<char*>(in.data());
  std::size_t in_left = in.size();
  char* out_at = out.data();
  std::size_t out_left = out.size();
  const std::size_t converted = iconv(converter, &in_at, &in_left, &out_at, &out_left);
  iconv_close(converter);
  // iconv gives (size_t)-1 for an invalid or incomplete sequence, and input left over also counts
  // as failure.
  if (converted == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
  // For "ab", 4 bytes of room are reserved and UTF-16 fills all 4, so out_left is 0.
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

std::optional<std::string> Utf16BytesToUtf8(std::string_view bytes, bool big_endian) {
  return Convert(bytes, "UTF-8", CharsetOf(big_endian));
}

std::optional<std::string> Utf8ToUtf16Bytes(std::string_view text, bool big_endian) {
  return Convert(text, CharsetOf(big_endian), "UTF-8");
}

}  // namespace devbench::platform
