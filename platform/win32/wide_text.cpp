/*
 * Converts between a code page's bytes and UTF-16, and reads environment variables as UTF-16. Both
 * conversions first ask the system for the size they need, then convert into a buffer of exactly
 * that size.
 */
#include "platform/win32/wide_text.h"

#include <climits>
#include <cstdlib>

namespace devbench::platform {

std::wstring DecodeCodePage(UINT code_page, std::string_view bytes) {
  // Empty input and input longer than an int can express both give an empty result, as does a
  // conversion that reports a needed size of zero.
  if (bytes.empty() || bytes.size() > INT_MAX) return {};
  const int length = static_cast<int>(bytes.size());
  const int needed = MultiByteToWideChar(code_page, 0, bytes.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(code_page, 0, bytes.data(), length, wide.data(), needed);
  return wide;
}

std::string EncodeCodePage(UINT code_page, std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int length = static_cast<int>(text.size());
  const int needed =
      WideCharToMultiByte(code_page, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), length, bytes.data(), needed, nullptr, nullptr);
  return bytes;
}

std::wstring EnvironmentText(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value ? value : L"";
}

}  // namespace devbench::platform
