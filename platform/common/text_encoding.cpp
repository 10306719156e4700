/*
 * Detects a file's encoding from a UTF-16 byte-order mark and converts between file bytes and
 * UTF-8 text, stripping or adding the mark for UTF-16.
 */
#include "platform/text_encoding.h"

#include "platform/common/utf16_bytes.h"

namespace devbench::platform {
namespace {

constexpr std::string_view kLittleEndianMark = "\xFF\xFE";
constexpr std::string_view kBigEndianMark = "\xFE\xFF";

std::string_view MarkOf(TextEncoding encoding) {
  return encoding == TextEncoding::kUtf16Le ? kLittleEndianMark : kBigEndianMark;
}

}  // namespace

TextEncoding EncodingOf(std::string_view bytes) {
  // Bytes with neither mark, empty input included, count as UTF-8.
  if (bytes.starts_with(kLittleEndianMark)) return TextEncoding::kUtf16Le;
  if (bytes.starts_with(kBigEndianMark)) return TextEncoding::kUtf16Be;
  return TextEncoding::kUtf8;
}

std::optional<std::string> DecodeText(std::string_view bytes, TextEncoding encoding) {
  if (encoding == TextEncoding::kUtf8) return std::string(bytes);
  // The bytes are assumed to begin with the mark, as they do when the encoding came from
  // EncodingOf; its two bytes are dropped unchecked.
  bytes.remove_prefix(MarkOf(encoding).size());
  return Utf16BytesToUtf8(bytes, encoding == TextEncoding::kUtf16Be);
}

std::optional<std::string> EncodeText(std::string_view text, TextEncoding encoding) {
  if (encoding == TextEncoding::kUtf8) return std::string(text);
  const std::optional<std::string> converted =
      Utf8ToUtf16Bytes(text, encoding == TextEncoding::kUtf16Be);
  if (!converted) return std::nullopt;
  // The mark goes first so that EncodingOf recognises the encoding when the bytes are read back.
  return std::string(MarkOf(encoding)) + *converted;
}

}  // namespace devbench::platform
