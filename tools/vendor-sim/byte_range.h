#pragma once

#include <cstdint>
#include <string_view>

#include "tools/vendor-sim/http_response.h"

namespace devbench::sim {

// What a Range header asks of a body of a given size. Only one range of bytes is served; a
// header the server does not understand, or one asking for several ranges, is ignored and the
// whole body goes out, which HTTP allows.
struct ByteRange {
  enum class Kind { kWhole, kPartial, kUnsatisfiable };
  Kind kind = Kind::kWhole;
  std::uint64_t first = 0;  // kPartial: first and last byte, both included
  std::uint64_t last = 0;
};

ByteRange ResolveRange(std::string_view header, std::uint64_t size);

// Turns a whole-file answer into the answer to the Range header: 206 with that slice of the
// file, 416 when it cannot be satisfied, unchanged otherwise. Advertises "Accept-Ranges".
void AnswerRange(std::string_view header, HttpResponse& response);

}  // namespace devbench::sim
