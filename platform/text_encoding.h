#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace devbench::platform {

// How a text file is encoded: UTF-8 (on Windows too, where the profile functions would use the
// ANSI code page: this way every character survives), or UTF-16 after a byte-order mark,
// little-endian (FF FE) or big-endian (FE FF), as Windows editors save "Unicode" files.
enum class TextEncoding { kUtf8, kUtf16Le, kUtf16Be };

// The encoding a file's bytes announce by their byte-order mark; UTF-8 without one.
TextEncoding EncodingOf(std::string_view bytes);

// The text of a file in `encoding` (its mark included) as UTF-8, or nullopt when it is not valid
// in that encoding. UTF-8 bytes come back as they are.
std::optional<std::string> DecodeText(std::string_view bytes, TextEncoding encoding);

// UTF-8 text as the bytes of a file in `encoding`, its mark first; nullopt when the text is not
// valid UTF-8 and cannot be converted.
std::optional<std::string> EncodeText(std::string_view text, TextEncoding encoding);

}  // namespace devbench::platform
