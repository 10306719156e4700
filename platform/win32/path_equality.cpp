#include "platform/path_equality.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <string>

#include "platform/win32/wide_text.h"

namespace devbench::platform {
namespace {

// Windows reads "/" as "\", so the two separators never make two paths differ.
std::wstring WithBackslashes(const std::filesystem::path& path) {
  std::wstring text = path.native();
  std::replace(text.begin(), text.end(), L'/', L'\\');
  return text;
}

}  // namespace

// NTFS and the other Windows file systems ignore letter case in every script, by the system's
// upper-case table (not ASCII alone: "Ä.TXT" and "ä.txt" are one file). CompareStringOrdinal
// compares code unit by code unit through that table, with no locale.
bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b) {
  const std::wstring left = WithBackslashes(a);
  const std::wstring right = WithBackslashes(b);
  if (left.size() > INT_MAX || right.size() > INT_MAX) return false;
  return CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                              static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

// The same upper-case table, through the invariant locale, code unit by code unit.
std::string PathKey(const std::filesystem::path& path) {
  const std::wstring text = WithBackslashes(path);
  if (text.empty() || text.size() > INT_MAX) return Narrow(text);
  std::wstring upper(text.size(), L'\0');
  const int length = static_cast<int>(text.size());
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.data(), length, upper.data(), length,
                nullptr, nullptr, 0);
  return Narrow(upper);
}

}  // namespace devbench::platform
