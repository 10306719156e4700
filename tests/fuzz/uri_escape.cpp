// The escaping of a download address's path: the scheme and host stay, and every segment after
// them is escaped so that unescaping gives it back.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/percent_decoding.h"
#include "update/uri_escape.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace devbench;
  const std::string uri(reinterpret_cast<const char*>(data), size);
  const std::string escaped = EscapeUriPath(uri);
  std::size_t slash = 0;
  for (int i = 0; i < 3 && slash != std::string::npos; ++i) {
    slash = uri.find('/', i == 0 ? 0 : slash + 1);
  }
  if (slash == std::string::npos) {
    fuzz::Require(escaped.empty(), "an address without a path gives the empty text");
    return 0;
  }
  const std::size_t pathStart = slash + 1;
  fuzz::Require(escaped.compare(0, pathStart, uri, 0, pathStart) == 0,
                "the scheme and host are kept as they are");
  const std::string path = escaped.substr(pathStart);
  fuzz::Require(
      path.find_first_not_of(std::string(fuzz::kUnreservedAndEscapes) + "/") == std::string::npos,
      "the escaped path holds only unreserved characters, escapes and separators");
  fuzz::Require(fuzz::PercentDecode(path, false) == std::optional(uri.substr(pathStart)),
                "unescaping gives the path back");
  return 0;
}
