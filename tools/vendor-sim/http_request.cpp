/*
 * Reads one HTTP/1.x request from a Connection into HttpRequest: first the head up to the blank
 * line, then a body framed by Content-Length or by chunked transfer coding. Bytes beyond the
 * request stay in the caller's buffer, so a pipelined next request is read from there on the next
 * call. Head and body sizes are capped, and reads give up after the idle and body timeouts.
 */
#include "tools/vendor-sim/http_request.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "tools/vendor-sim/form_decoding.h"
#include "tools/vendor-sim/http_connection.h"

namespace devbench::sim {
namespace {

// kIdleLimit bounds the wait for a request head, which includes idle keep-alive connections;
// kBodyLimit bounds each wait for body bytes.
constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kMaxBody = 64 * 1024 * 1024;
constexpr std::chrono::seconds kIdleLimit{30};
constexpr std::chrono::seconds kBodyLimit{10};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool ParseRequestLine(std::string_view line, HttpRequest& out) {
  const std::size_t first = line.find(' ');
  const std::size_t last = line.rfind(' ');
  // At least two blanks are needed, and the target is everything between the first and the last.
  // For example, "GET /a%20b?x=1 HTTP/1.1" gives path "/a b" and query "x=1".
  if (first == std::string_view::npos || first == last) return false;
  out.method = std::string(line.substr(0, first));
  out.target = std::string(line.substr(first + 1, last - first - 1));
  out.version = std::string(line.substr(last + 1));
  if (out.target.empty() || out.target.front() != '/' || out.version.rfind("HTTP/1.", 0) != 0) {
    return false;
  }
  const std::size_t q = out.target.find('?');
  // Only the path is decoded here, and '+' is not turned into a blank; the query stays encoded for
  // FormValue to decode field by field.
  out.path = PercentDecode(std::string_view(out.target).substr(0, q), false);
  out.query = q == std::string::npos ? std::string() : out.target.substr(q + 1);
  return true;
}

// Waits until buffer holds at least `size` bytes.
bool Fill(Connection& conn, std::string& buffer, std::size_t size) {
  while (buffer.size() < size) {
    if (!conn.ReadMore(buffer, kBodyLimit)) return false;
  }
  return true;
}

// Decodes a chunked body from the front of buffer; leaves what follows it.
ReadStatus ReadChunked(Connection& conn, std::string& buffer, std::string& body) {
  for (;;) {
    std::size_t eol;
    while ((eol = buffer.find("\r\n")) == std::string::npos) {
      if (buffer.size() > kMaxHead || !conn.ReadMore(buffer, kBodyLimit)) {
        return ReadStatus::kBadRequest;
      }
    }
    std::size_t chunk = 0;
    // The size line is hex and may carry ';' extensions, where from_chars stops; an empty or
    // non-hex size is refused.
    const auto [end, ec] = std::from_chars(buffer.data(), buffer.data() + eol, chunk, 16);
    if (ec != std::errc() || end == buffer.data()) return ReadStatus::kBadRequest;
    // Checked before waiting for the data, so a chunk announced as too large fails without being
    // read.
    if (body.size() + chunk > kMaxBody) return ReadStatus::kTooLarge;
    // Needs the size line, its CRLF, the data and the data's CRLF: for a size line of 5, that is 1
    // + 2 + 5 + 2 = 10 bytes.
    if (!Fill(conn, buffer, eol + 2 + chunk + 2)) return ReadStatus::kBadRequest;
    if (chunk == 0) {
      // Trailer lines are not expected; the last chunk is followed by an empty line.
      const std::size_t trailer_end = buffer.find("\r\n", eol + 2);
      // For "0" followed by two CRLFs, the search from index 3 finds the second CRLF, so the last
      // chunk's five bytes are dropped.
      buffer.erase(0, trailer_end + 2);
      return ReadStatus::kOk;
    }
    body.append(buffer, eol + 2, chunk);
    buffer.erase(0, eol + 2 + chunk + 2);
  }
}

}  // namespace

std::string HttpRequest::Header(std::string_view name) const {
  for (const std::string& line : raw_headers) {
    const std::size_t colon = line.find(':');
    // The first matching header wins; names are compared without case, and both sides are trimmed
    // of blanks and tabs.
    if (colon != std::string::npos && EqualsIgnoringCase(Trim(line.substr(0, colon)), name)) {
      return std::string(Trim(std::string_view(line).substr(colon + 1)));
    }
  }
  return {};
}

bool HttpRequest::WantsClose() const {
  const std::string connection = Header("Connection");
  // HTTP/1.0 closes unless keep-alive is asked for; later versions stay open unless close is asked
  // for.
  if (version == "HTTP/1.0") return !EqualsIgnoringCase(connection, "keep-alive");
  return EqualsIgnoringCase(connection, "close");
}

ReadStatus ReadRequest(Connection& conn, std::string& buffer, HttpRequest& out) {
  std::size_t head_end;
  while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
    if (buffer.size() > kMaxHead) return ReadStatus::kTooLarge;
    // A request starts with its method's letters. Anything else, such as a TLS handshake sent to
    // the plain port, is refused at once, as common servers do, instead of waiting for a head.
    if (!buffer.empty() && !std::isupper(static_cast<unsigned char>(buffer.front()))) {
      return ReadStatus::kBadRequest;
    }
    if (!conn.ReadMore(buffer, kIdleLimit)) {
      // Nothing received at all counts as a quiet close, but a partial head that stops arriving is
      // a bad request.
      return buffer.empty() ? ReadStatus::kClosed : ReadStatus::kBadRequest;
    }
  }
  const std::string head = buffer.substr(0, head_end);
  buffer.erase(0, head_end + 4);

  std::size_t line_start = 0;
  std::size_t line_end = head.find("\r\n");
  if (!ParseRequestLine(std::string_view(head).substr(0, line_end), out)) {
    return ReadStatus::kBadRequest;
  }
  // Each line after the request line is kept raw. The last one runs to the end of head, because
  // head stops before the blank line.
  while (line_end != std::string::npos) {
    line_start = line_end + 2;
    line_end = head.find("\r\n", line_start);
    out.raw_headers.push_back(head.substr(line_start, line_end - line_start));
  }

  const std::string expect = out.Header("Expect");
  const bool chunked = EqualsIgnoringCase(out.Header("Transfer-Encoding"), "chunked");
  const std::string length_text = out.Header("Content-Length");
  std::size_t length = 0;
  if (!length_text.empty()) {
    const auto [end, ec] =
        std::from_chars(length_text.data(), length_text.data() + length_text.size(), length);
    if (ec != std::errc() || end != length_text.data() + length_text.size()) {
      return ReadStatus::kBadRequest;
    }
    if (length > kMaxBody) return ReadStatus::kTooLarge;
  }
  // 100 Continue is sent only when the body is not already in the buffer, so a client that sent
  // everything at once gets no interim answer.
  if (EqualsIgnoringCase(expect, "100-continue") && (chunked || buffer.size() < length)) {
    if (!conn.Write("HTTP/1.1 100 Continue\r\n\r\n")) return ReadStatus::kClosed;
  }
  // A chunked body takes precedence over Content-Length, though a Content-Length above the limit
  // has already been refused.
  if (chunked) return ReadChunked(conn, buffer, out.body);
  // With no Content-Length, length stays 0 and the body is empty.
  if (!Fill(conn, buffer, length)) return ReadStatus::kBadRequest;
  out.body = buffer.substr(0, length);
  buffer.erase(0, length);
  return ReadStatus::kOk;
}

}  // namespace devbench::sim
