/*
 * Converts between UTF-16 file bytes in either byte order and UTF-8 text. Decoding first builds
 * code units from byte pairs and checks surrogate pairing itself, then asks WideCharToMultiByte
 * for the size it needs before converting. Encoding runs MultiByteToWideChar in the same two
 * passes and splits each unit back into bytes. Both return nullopt on invalid input or on lengths
 * too large for the system calls' int, and an empty string for empty input.
 */
#include "platform/common/utf16_bytes.h"

#include <windows.h>

#include <climits>

namespace devbench::platform {
namespace {

// Code units from the file's bytes, or to them, in the file's byte order.
std::wstring UnitsFromBytes(std::string_view bytes, bool big_endian) {
  // Each unit takes two bytes: big-endian bytes 0x00 0x41 give U+0041, and little-endian 0x41 0x00
  // give the same unit.
  std::wstring units(bytes.size() / 2, L'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto first = static_cast<unsigned char>(bytes[2 * i]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    units[i] = static_cast<wchar_t>(big_endian ? (first << 8) | second : (second << 8) | first);
  }
  return units;
}

std::string BytesFromUnits(std::wstring_view units, bool big_endian) {
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (const wchar_t unit : units) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  }
  return bytes;
}

// Every surrogate in a pair. WC_ERR_INVALID_CHARS refuses a lone one on Windows, but not every
// implementation of the function does (Wine's does not), so this is checked here.
bool SurrogatesPaired(std::wstring_view units) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    const bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF;
    const bool low = units[i] >= 0xDC00 && units[i] <= 0xDFFF;
    if (low) return false;
    if (!high) continue;
    // A high surrogate must be followed by a low one, which is then skipped, so D83D DE00 passes
    // while D83D 0041 or a trailing D83D fails.
    if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
    ++i;
  }
  return true;
}

}  // namespace

std::optional<std::string> Utf16BytesToUtf8(std::string_view bytes, bool big_endian) {
  // An odd byte count cannot hold whole units and is refused, and the unit count must fit the int
  // length WideCharToMultiByte takes.
  if (bytes.size() % 2 != 0 || bytes.size() / 2 > INT_MAX) return std::nullopt;
  if (bytes.empty()) return std::string();
  const std::wstring units = UnitsFromBytes(bytes, big_endian);
  if (!SurrogatesPaired(units)) return std::nullopt;
  const int length = static_cast<int>(units.size());
  const int needed = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, units.data(), length,
                                         nullptr, 0, nullptr, nullptr);
  if (needed == 0) return std::nullopt;
  std::string text(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, units.data(), length, text.data(), needed,
                      nullptr, nullptr);
  return text;
}

std::optional<std::string> Utf8ToUtf16Bytes(std::string_view text, bool big_endian) {
  if (text.size() > INT_MAX) return std::nullopt;
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  const int needed =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring units(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, units.data(), needed);
  return BytesFromUnits(units, big_endian);
}

}  // namespace devbench::platform
