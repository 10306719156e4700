/*
 * Loops the Windows file calls until every byte is written, or the end is read, and returns
 * failures as error codes.
 */
#include "platform/win32/file_io.h"

#include <algorithm>

#include "platform/win32/last_error.h"

namespace devbench::platform {

std::error_code WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    // At most 1 GiB per call, since WriteFile counts in a DWORD; a short write resumes after it.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return LastError();
    bytes.remove_prefix(written);
  }
  return {};
}

std::error_code ReadAll(HANDLE file, std::string& bytes) {
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) return LastError();
    // A read of zero bytes marks the end of the file.
    if (got == 0) return {};
    bytes.append(buffer, got);
  }
}

}  // namespace devbench::platform
