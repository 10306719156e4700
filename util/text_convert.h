#pragma once

#include <string>
#include <string_view>

#include "platform/ansi_code_page.h"

namespace devbench {

// Conversions between the program's UTF-16 text ("wide") and the byte encodings that files,
// services and the command line use. The input is read as terminated text: anything from the
// first NUL on is dropped, so an empty input or one starting with NUL gives an empty result.

// UTF-8 bytes to UTF-16. Each maximal ill-formed subsequence (a stray continuation byte, a
// truncated sequence, an overlong form, an encoded surrogate, a value above U+10FFFF) becomes one
// U+FFFD, the way decoders that are not asked to fail replace them.
std::u16string Utf8ToWide(std::string_view text);

// UTF-16 to UTF-8 bytes. A lone surrogate becomes U+FFFD (EF BF BD).
std::string WideToUtf8(std::u16string_view text);

// The system ANSI code page: UTF-8 on Linux, so there the ANSI forms are the UTF-8 ones; on
// Windows the code page the system is set to.
inline std::u16string AnsiToWide(std::string_view text) {
  return Utf8ToWide(platform::AnsiToUtf8(text));
}
inline std::string WideToAnsi(std::u16string_view text) {
  return platform::Utf8ToAnsi(WideToUtf8(text));
}

}  // namespace devbench
