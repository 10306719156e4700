/*
 * Detects, decodes and encodes UTF-8 or UTF-16 text of either byte order with iconv. EncodingOf
 * looks only at a leading byte-order mark. DecodeText strips that mark and converts to UTF-8, and
 * EncodeText converts from UTF-8 and prepends the mark, so the two round-trip. UTF-8 passes
 * through unchanged and unchecked both ways.
 */
#include "platform/text_encoding.h"

#include <iconv.h>

namespace devbench::platform {
namespace {

constexpr std::string_view kLittleEndianMark = "\xFF\xFE";
constexpr std::string_view kBigEndianMark = "\xFE\xFF";

const char* CharsetOf(TextEncoding encoding) {
  return encoding == TextEncoding::kUtf16Le ? "UTF-16LE" : "UTF-16BE";
}

std::string_view MarkOf(TextEncoding encoding) {
  return encoding == TextEncoding::kUtf16Le ? kLittleEndianMark : kBigEndianMark;
}

std::optional<std::string> Convert(std::string_view in, const char* to, const char* from) {
  const iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Either way a character grows at most to twice its bytes (one UTF-8 byte, two UTF-16 ones).
  std::string out(in.size() * 2, '\0');
  char* in_at = const_cast<char*>(in.data());
  std::size_t in_left = in.size();
  char* out_at = out.data();
  std::size_t out_left = out.size();
  // One iconv call converts everything, and a failure or input left over gives nullopt.
  const std::size_t converted = iconv(converter, &in_at, &in_left, &out_at, &out_left);
  iconv_close(converter);
  if (converted == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
  // out_left is the unused room, so the string shrinks to what iconv wrote.
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

TextEncoding EncodingOf(std::string_view bytes) {
  if (bytes.starts_with(kLittleEndianMark)) return TextEncoding::kUtf16Le;
  if (bytes.starts_with(kBigEndianMark)) return TextEncoding::kUtf16Be;
  // Without a mark, empty input included, the bytes are taken as UTF-8.
  return TextEncoding::kUtf8;
}

std::optional<std::string> DecodeText(std::string_view bytes, TextEncoding encoding) {
  if (encoding == TextEncoding::kUtf8) return std::string(bytes);
  // The prefix is removed unchecked, so callers pass the encoding that EncodingOf reported for
  // these bytes.
  bytes.remove_prefix(MarkOf(encoding).size());
  return Convert(bytes, "UTF-8", CharsetOf(encoding));
}

std::optional<std::string> EncodeText(std::string_view text, TextEncoding encoding) {
  if (encoding == TextEncoding::kUtf8) return std::string(text);
  const std::optional<std::string> converted = Convert(text, CharsetOf(encoding), "UTF-8");
  if (!converted) return std::nullopt;
  return std::string(MarkOf(encoding)) + *converted;
}

}  // namespace devbench::platform
