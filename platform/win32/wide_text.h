#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace devbench::platform {

// Bytes in `code_page` as UTF-16, and back, by the system's conversions with no flags: what a
// code page lacks becomes its default character, invalid input U+FFFD.
std::wstring DecodeCodePage(UINT code_page, std::string_view bytes);
std::string EncodeCodePage(UINT code_page, std::wstring_view text);

// The program's UTF-8 texts as the UTF-16 the wide Windows functions take, and back.
inline std::wstring Widen(std::string_view utf8) { return DecodeCodePage(CP_UTF8, utf8); }
inline std::string Narrow(std::wstring_view wide) { return EncodeCodePage(CP_UTF8, wide); }

// The text of the environment variable `name`, read in UTF-16 so that no character is lost;
// empty when it is not set.
std::wstring EnvironmentText(const wchar_t* name);

}  // namespace devbench::platform
