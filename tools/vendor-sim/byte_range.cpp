/*
 * Interprets an HTTP Range header against a body's size and rewrites a whole-file response into
 * the matching partial or 416 answer. ResolveRange accepts only the "bytes=" unit, in any letter
 * case, with exactly one range in the "first-last", "first-" or "-suffix" form. Anything it cannot
 * parse leaves kind at kWhole. AnswerRange always adds Accept-Ranges and takes the full size from
 * response.file_size, so it must run before anything else changes that field.
 */
#include "tools/vendor-sim/byte_range.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string>

namespace devbench::sim {
namespace {

// Strips only spaces and tabs, the blanks HTTP allows around header values.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool StartsWithBytesUnit(std::string_view text) {
  constexpr std::string_view kUnit = "bytes=";
  if (text.size() < kUnit.size()) return false;
  for (std::size_t i = 0; i < kUnit.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != kUnit[i]) return false;
  }
  return true;
}

// Digits only: no sign, no blanks, no overflow.
bool ParseOffset(std::string_view text, std::uint64_t& value) {
  if (text.empty()) return false;
  // from_chars rejects a leading sign or blank and reports overflow past 64 bits as an error; the
  // end check rejects trailing text such as "10x".
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

ByteRange ResolveRange(std::string_view header, std::uint64_t size) {
  header = Trim(header);
  ByteRange range;
  if (!StartsWithBytesUnit(header)) return range;
  // 6 is the length of "bytes=".
  const std::string_view ranges = Trim(header.substr(6));
  const std::size_t dash = ranges.find('-');
  // A comma means a list of ranges; such a header is served whole rather than as several parts.
  if (dash == std::string_view::npos || ranges.find(',') != std::string_view::npos) return range;
  const std::string_view from = ranges.substr(0, dash);
  const std::string_view to = ranges.substr(dash + 1);
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  if (from.empty()) {
    // "bytes=-K": the last K bytes. An empty body has no last bytes to send as a part; it goes
    // out whole (and empty).
    if (!ParseOffset(to, last) || size == 0) return range;
    // A zero-length suffix names no byte at all, so it cannot be satisfied.
    if (last == 0) {
      range.kind = ByteRange::Kind::kUnsatisfiable;
      return range;
    }
    // Example: with size 100, "bytes=-30" gives first 70 and last 99; "bytes=-500" gives 0-99,
    // still sent as a 206.
    first = last >= size ? 0 : size - last;
    last = size - 1;
  } else {
    if (!ParseOffset(from, first)) return range;
    if (to.empty()) {
      // An open end such as "bytes=10-" reaches the last byte once it is clamped below.
      last = UINT64_MAX;
    } else if (!ParseOffset(to, last) || last < first) {
      return range;
    }
    // Example: with size 100, "bytes=100-" starts past the end and is refused, while
    // "bytes=90-200" is clamped to 90-99.
    if (first >= size) {
      range.kind = ByteRange::Kind::kUnsatisfiable;
      return range;
    }
    last = std::min(last, size - 1);
  }
  range.kind = ByteRange::Kind::kPartial;
  range.first = first;
  range.last = last;
  return range;
}

void AnswerRange(std::string_view header, HttpResponse& response) {
  response.headers.emplace_back("Accept-Ranges", "bytes");
  const std::uint64_t total = response.file_size;
  const ByteRange range = ResolveRange(header, total);
  switch (range.kind) {
    case ByteRange::Kind::kWhole:
      return;
    case ByteRange::Kind::kPartial:
      response.status = 206;
      response.file_offset = range.first;
      // Example: range 90-99 of a 100-byte file sends 10 bytes from offset 90, with Content-Range
      // "bytes 90-99/100".
      response.file_size = range.last - range.first + 1;
      response.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                         std::to_string(range.last) + "/" +
                                                         std::to_string(total));
      return;
    case ByteRange::Kind::kUnsatisfiable:
      response.status = 416;
      response.file.clear();
      response.file_size = 0;
      response.content_type = "text/plain;charset=UTF-8";
      response.body = "range not satisfiable\n";
      response.headers.emplace_back("Content-Range", "bytes */" + std::to_string(total));
      return;
  }
}

}  // namespace devbench::sim
