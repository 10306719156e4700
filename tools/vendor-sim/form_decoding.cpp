/*
 * Decodes URL-encoded query strings and form bodies. PercentDecode turns escapes into bytes,
 * ParseForm splits on '&' and '=' and decodes both halves, and FormValue searches ParseForm's
 * result for one name.
 */
#include "tools/vendor-sim/form_decoding.h"

namespace devbench::sim {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string PercentDecode(std::string_view text, bool plus_is_blank) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Example: "a%2Bb" gives "a+b", while "%zz", or a '%' with fewer than two characters after it,
    // is copied as it stands.
    if (c == '%' && i + 2 < text.size()) {
      const int hi = HexValue(text[i + 1]);
      const int lo = HexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(plus_is_blank && c == '+' ? ' ' : c);
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> ParseForm(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> fields;
  while (!text.empty()) {
    // Empty pairs from "&&" or a trailing '&' are skipped, and a name without '=' gets an empty
    // value, so "a&b=2" gives a with "" and b with 2.
    const std::size_t amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    if (!pair.empty()) {
      const std::size_t eq = pair.find('=');
      const std::string_view name = pair.substr(0, eq);
      const std::string_view value =
          eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
      fields.emplace_back(PercentDecode(name, true), PercentDecode(value, true));
    }
    if (amp == std::string_view::npos) break;
    text.remove_prefix(amp + 1);
  }
  return fields;
}

std::optional<std::string> FormValue(std::string_view text, std::string_view name) {
  // The whole text is parsed again on every call, and only the first field with the name counts.
  for (auto& [key, value] : ParseForm(text)) {
    if (key == name) return value;
  }
  return std::nullopt;
}

}  // namespace devbench::sim
