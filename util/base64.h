#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace devbench {

// Standard Base64 (alphabet A-Z a-z 0-9 + /, "=" padding). Only a complete encoding is accepted:
// its length is a multiple of four, every character is in the alphabet, and "=" appears only as
// the last one or two characters. Anything else (including blanks or line breaks) gives nullopt
// rather than a guess. Unused low bits of the last group are ignored.
std::optional<std::string> DecodeBase64(std::string_view text);

// The replace-and-launch words: `text` is Base64 of a path's ANSI bytes. The decoded bytes up to
// the first zero byte, as wide text; empty when `text` is not valid Base64.
std::u16string DecodeBase64Text(std::u16string_view text);

}  // namespace devbench
