#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace devbench::fuzz {

inline constexpr std::string_view kUnreservedAndEscapes =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%";

// Undoes percent escapes (upper-case hexadecimal, as the escapers write them) and, for a form,
// "+" for a blank. nullopt for a broken escape.
inline std::optional<std::string> PercentDecode(std::string_view text, bool form) {
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = digit(text[i + 1]);
      const int low = digit(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else if (form && text[i] == '+') {
      out.push_back(' ');
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace devbench::fuzz
