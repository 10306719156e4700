/*
 * Writes the text to stdout or stderr as raw bytes, whatever the pipe encoding, and flushes at
 * once.
 */
#include "platform/console_text.h"

#include <cstdio>

namespace devbench::platform {

bool WriteStandardText(StandardStream stream, std::string_view text, PipeEncoding /*encoding*/) {
  std::FILE* out = stream == StandardStream::kOutput ? stdout : stderr;
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // Flushes even after a short write, so the part written still goes out.
  return std::fflush(out) == 0 && written;
}

}  // namespace devbench::platform
