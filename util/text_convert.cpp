/*
 * Converts between UTF-8 and UTF-16 one code point at a time. Utf8ToWide reads each lead byte
 * through ClassifyLead, checks the bytes after it against the ranges it returns, and writes either
 * the code point or one U+FFFD. WideToUtf8 joins surrogate pairs and writes each result through
 * AppendUtf8. Both cut their input at its first NUL first.
 */
#include "util/text_convert.h"

#include <cstdint>

namespace devbench {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

template <typename Char>
std::basic_string_view<Char> UpToTerminator(std::basic_string_view<Char> text) {
  return text.substr(0, text.find(Char{0}));
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The allowed range of the second byte depends on the lead byte: this is what rules out overlong
// forms, UTF-16 surrogates and values above U+10FFFF.
struct LeadInfo {
  int length;  // total bytes of the sequence, 0 for a byte that cannot start one
  unsigned char secondLow;
  unsigned char secondHigh;
};

// The second-byte ranges reject bad forms. After 0xE0, a byte below 0xA0 would give an overlong
// value under U+0800. After 0xED, the cap at 0x9F keeps out surrogates. 0xC0, 0xC1 and 0xF5 up get
// length 0.
LeadInfo ClassifyLead(unsigned char lead) {
  if (lead < 0x80) return {1, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

void AppendUtf16(std::u16string& out, std::uint32_t codePoint) {
  if (codePoint < 0x10000) {
    out.push_back(static_cast<char16_t>(codePoint));
    return;
  }
  codePoint -= 0x10000;
  // Example: for U+1F600, subtracting 0x10000 leaves 0xF600. Its top ten bits, 0x3D, give D83D,
  // and its low ten bits, 0x200, give DE00.
  out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

void AppendUtf8(std::string& out, std::uint32_t codePoint) {
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

}  // namespace

std::u16string Utf8ToWide(std::string_view text) {
  const std::string_view bytes = UpToTerminator(text);
  std::u16string out;
  // No byte yields more than one UTF-16 unit, so the byte count bounds the output.
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const LeadInfo info = ClassifyLead(lead);
    if (info.length == 1) {
      out.push_back(lead);
      ++i;
      continue;
    }
    if (info.length == 0) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // Keeps only the lead's payload bits: the mask is 0x1F for length 2, 0x0F for length 3 and
    // 0x07 for length 4.
    std::uint32_t codePoint = lead & (0xFF >> (info.length + 1));
    std::size_t used = 1;
    // Also stops at the end of the text, so a sequence cut short there leaves used below length
    // and becomes one replacement.
    for (; used < static_cast<std::size_t>(info.length) && i + used < bytes.size(); ++used) {
      const auto byte = static_cast<unsigned char>(bytes[i + used]);
      const bool fits =
          used == 1 ? byte >= info.secondLow && byte <= info.secondHigh : IsContinuation(byte);
      if (!fits) break;
      codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    if (used == static_cast<std::size_t>(info.length)) {
      AppendUtf16(out, codePoint);
    } else {
      // The valid prefix is replaced as a whole; the byte that broke it starts afresh.
      out.push_back(kReplacement);
    }
    // On failure the byte that broke the sequence is not consumed. Example: E2 82 41 gives used 2
    // and one U+FFFD, then 41 is read as 'A'.
    i += used;
  }
  return out;
}

std::string WideToUtf8(std::u16string_view text) {
  const std::u16string_view units = UpToTerminator(text);
  std::string out;
  // No unit needs more than three bytes; a surrogate pair takes four bytes for two units.
  out.reserve(units.size() * 3);
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    // A high surrogate pairs only when a low one follows; otherwise it falls to the replacement
    // branch.
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      const std::uint32_t codePoint =
          0x10000 + ((static_cast<std::uint32_t>(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      AppendUtf8(out, codePoint);
      ++i;
    } else if (high || low) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace devbench
