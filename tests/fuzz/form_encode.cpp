// The form encoding of the values the requests send.
#include <cstddef>
#include <cstdint>

#include "account/http_request.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/percent_decoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace devbench;
  const std::string value(reinterpret_cast<const char*>(data), size);
  const std::string encoded = FormEncode(value);
  // Only unreserved characters, '%' from escapes, '*' and '+' may appear.
  fuzz::Require(encoded.find_first_not_of(std::string(fuzz::kUnreservedAndEscapes) + "*+") ==
                    std::string::npos,
                "the form holds no character with a meaning of its own");
  // With form set, '+' decodes back to a blank; a broken escape yields nullopt and fails the
  // comparison.
  fuzz::Require(fuzz::PercentDecode(encoded, true) == std::optional(value),
                "decoding the form gives the value back");
  return 0;
}
