/*
 * Both directions keep the bytes as they are, only cutting the text at its first NUL.
 */
#include "platform/ansi_code_page.h"

namespace devbench::platform {
namespace {

std::string UpToTerminator(std::string_view text) {
  // With no NUL, find gives npos and substr keeps the whole text.
  return std::string(text.substr(0, text.find('\0')));
}

}  // namespace

std::string AnsiToUtf8(std::string_view bytes) { return UpToTerminator(bytes); }

std::string Utf8ToAnsi(std::string_view text) { return UpToTerminator(text); }

}  // namespace devbench::platform
