#include "platform/console_text.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/win32/console_text_writer.h"
#include "platform/win32/file_io.h"
#include "platform/win32/wide_text.h"

namespace devbench::platform {
namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != FALSE;
}

// Large writes are split, as older consoles refuse a single write of more than about 64 KB; a
// piece never ends between the two halves of a surrogate pair.
bool WriteConsoleText(HANDLE console, std::wstring_view text) {
  constexpr std::size_t kPiece = 8192;
  while (!text.empty()) {
    std::size_t size = std::min(text.size(), kPiece);
    if (size < text.size() && IS_HIGH_SURROGATE(text[size - 1])) --size;
    DWORD written = 0;
    if (!WriteConsoleW(console, text.data(), static_cast<DWORD>(size), &written, nullptr) ||
        written == 0) {
      return false;
    }
    text.remove_prefix(written);
  }
  return true;
}

// `text` in `code_page`, or nullopt when the code page lacks one of its characters. Multi-byte
// code pages such as 936 take WC_NO_BEST_FIT_CHARS too, so nothing is swapped for a look-alike.
std::optional<std::string> InCodePage(UINT code_page, std::wstring_view text) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  BOOL lacking = FALSE;
  const int needed = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, text.data(), length,
                                         nullptr, 0, nullptr, &lacking);
  if (needed <= 0 || lacking) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, text.data(), length, bytes.data(), needed,
                      nullptr, nullptr);
  return bytes;
}

}  // namespace

bool WriteTextToHandle(HANDLE handle, std::string_view text, PipeEncoding encoding) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  if (IsConsole(handle)) return WriteConsoleText(handle, Widen(text));
  const UINT code_page = encoding == PipeEncoding::kUtf8 ? CP_UTF8 : GetConsoleOutputCP();
  if (code_page == 0 || code_page == CP_UTF8) return !WriteAll(handle, text);
  const std::optional<std::string> bytes = InCodePage(code_page, Widen(text));
  return !WriteAll(handle, bytes ? *bytes : std::string(text));
}

bool WriteStandardText(StandardStream stream, std::string_view text, PipeEncoding encoding) {
  // Whatever the C runtime still holds goes out first, so that lines keep their order.
  std::fflush(stream == StandardStream::kOutput ? stdout : stderr);
  return WriteTextToHandle(
      GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE), text,
      encoding);
}

}  // namespace devbench::platform
