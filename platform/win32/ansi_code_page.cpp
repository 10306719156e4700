#include "platform/ansi_code_page.h"

#include "platform/win32/wide_text.h"

namespace devbench::platform {
namespace {

// The text before its first NUL, as the system's conversions read a C string.
std::string_view UpToTerminator(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

std::string AnsiToUtf8(std::string_view bytes) {
  return Narrow(DecodeCodePage(CP_ACP, UpToTerminator(bytes)));
}

std::string Utf8ToAnsi(std::string_view text) {
  return EncodeCodePage(CP_ACP, Widen(UpToTerminator(text)));
}

}  // namespace devbench::platform
