#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace devbench::platform {

// UTF-16 file bytes (without their byte-order mark) in the given byte order as UTF-8, and UTF-8
// text as such bytes; nullopt when the input is not valid (an odd byte, a lone surrogate, a
// broken UTF-8 sequence), so that nothing is patched up behind the caller's back.
std::optional<std::string> Utf16BytesToUtf8(std::string_view bytes, bool big_endian);
std::optional<std::string> Utf8ToUtf16Bytes(std::string_view text, bool big_endian);

}  // namespace devbench::platform
