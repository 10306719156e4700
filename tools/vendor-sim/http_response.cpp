/*
 * Turns an HttpResponse into bytes on a Connection, including deliberately faulty deliveries.
 * WriteResponse sizes the body with BodyLength, writes the head after the link latency, then lets
 * WriteBody run under the link's bandwidth cap. WriteBody picks the delivery (endless, drip,
 * stall, truncate, drop or plain), and SendBody picks the source: a generated size before a file,
 * a file before the in-memory body. The result tells the server whether the connection may carry
 * another request.
 */
#include "tools/vendor-sim/http_response.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "tools/vendor-sim/http_connection.h"

namespace devbench::sim {
namespace {

// Unlisted codes still get a reason text, "Status", so the status line always has three parts.
const char* ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 307:
      return "Temporary Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Payload Too Large";
    case 416:
      return "Range Not Satisfiable";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

constexpr std::string_view kHugePrefix = "{\"returnCode\":0,\"returnMsg\":\"";
constexpr std::string_view kHugeSuffix = "\"}";

// A valid JSON object padded to exactly `size` bytes, produced piece by piece.
bool SendGenerated(Connection& conn, std::uint64_t size, std::uint64_t to) {
  // The prefix is 29 bytes and the suffix 2, so only sizes of 31 or more get the JSON frame; for
  // size 40, bytes 0 to 28 are the prefix, 29 to 37 are x and 38 to 39 the suffix.
  const bool framed = size >= kHugePrefix.size() + kHugeSuffix.size();
  const std::uint64_t suffix_start = framed ? size - kHugeSuffix.size() : size;
  for (std::uint64_t from = 0; from < to;) {
    // Pieces of at most 64 KiB keep memory flat however large size is; when to is below size, as
    // in a cut delivery, the stream stops early and the suffix is never reached.
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(to - from, 64 * 1024));
    std::string piece(n, 'x');
    for (std::uint64_t at = from; framed && at < from + n && at < kHugePrefix.size(); ++at) {
      piece[at - from] = kHugePrefix[at];
    }
    for (std::uint64_t at = std::max(from, suffix_start); at < from + n; ++at) {
      piece[at - from] = kHugeSuffix[at - suffix_start];
    }
    if (!conn.Write(piece)) return false;
    from += n;
  }
  return true;
}

bool SendFileRange(Connection& conn, const HttpResponse& response, std::uint64_t to) {
  const int fd = ::open(response.file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::uint64_t from = response.file_offset;
  const std::uint64_t end = response.file_offset + to;
  bool ok = true;
  // The first byte is read, inverted with XOR 0xFF and written alone, so the length is unchanged
  // but the content differs; SendFile then sends the rest of the range.
  if (response.delivery.corrupt_first_byte && to > 0) {
    char first = 0;
    ok = ::pread(fd, &first, 1, static_cast<off_t>(from)) == 1;
    first = static_cast<char>(first ^ 0xFF);
    ok = ok && conn.Write(std::string_view(&first, 1));
    ++from;
  }
  ok = ok && conn.SendFile(fd, from, end - from);
  ::close(fd);
  return ok;
}

// Waits, waking up a few times a second to notice the server stopping; false when it does.
bool Pause(Connection& conn, int ms) {
  // With ms of zero the loop never runs and the pause succeeds at once; otherwise it sleeps in
  // steps of at most 20 ms.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (conn.Stopping()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 20)));
  }
  return true;
}

std::string Chunk(std::string_view data) {
  char size[20];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return size + std::string(data) + "\r\n";
}

// Starts like a JSON answer, then pads for as long as the client reads: only a client that
// limits what it keeps gets out.
bool SendEndless(Connection& conn) {
  if (!conn.Write(Chunk(kHugePrefix))) return false;
  const std::string padding = Chunk(std::string(64 * 1024, 'x'));
  // No terminating chunk is ever sent: the loop ends only when a write fails, so the result is
  // always false and the connection is never reused.
  while (conn.Write(padding)) {
  }
  return false;
}

// A body small enough to hold, whole, for a delivery that sends it byte by byte.
std::string LoadBody(const HttpResponse& response) {
  if (response.file.empty()) return response.body;
  std::ifstream in(response.file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(response.file_offset));
  // A file shorter than file_size leaves the body at what was actually read, through gcount.
  std::string body(response.file_size, '\0');
  in.read(body.data(), static_cast<std::streamsize>(body.size()));
  body.resize(static_cast<std::size_t>(in.gcount()));
  return body;
}

bool SendDripping(Connection& conn, const HttpResponse& response) {
  const std::string body = LoadBody(response);
  // Each byte waits stall_ms first, so a body of n bytes takes at least n times stall_ms.
  for (const char byte : body) {
    if (!Pause(conn, response.delivery.stall_ms) || !conn.Write(std::string_view(&byte, 1))) {
      return false;
    }
  }
  return true;
}

bool SendBody(Connection& conn, const HttpResponse& response, std::uint64_t to) {
  if (response.generated_size) return SendGenerated(conn, *response.generated_size, to);
  if (!response.file.empty()) return SendFileRange(conn, response, to);
  std::string body = response.body.substr(0, static_cast<std::size_t>(to));
  if (response.delivery.corrupt_first_byte && !body.empty()) {
    body[0] = static_cast<char>(body[0] ^ 0xFF);
  }
  return conn.Write(body);
}

bool Cuts(const Delivery& delivery) {
  return delivery.kind == Delivery::Kind::kTruncate || delivery.kind == Delivery::Kind::kDrop;
}

// Everything after the head; returns true when the connection may carry another request.
bool WriteBody(Connection& conn, const HttpResponse& response, std::uint64_t length,
               bool keep_alive) {
  const Delivery& delivery = response.delivery;
  if (delivery.kind == Delivery::Kind::kEndless) return SendEndless(conn);
  if (delivery.kind == Delivery::Kind::kDrip) return SendDripping(conn, response) && keep_alive;
  if (delivery.kind == Delivery::Kind::kStall && !Pause(conn, delivery.stall_ms)) return false;

  // Without cut_at the cut falls halfway, so a 1000-byte body stops after 500 bytes; a cut_at
  // beyond the length sends it whole.
  const std::uint64_t to =
      Cuts(delivery) ? std::min(length, delivery.cut_at.value_or(length / 2)) : length;
  const bool sent = SendBody(conn, response, to);
  // A cut that comes late: the client holds part of the body for a while first.
  if (Cuts(delivery) && delivery.stall_ms > 0 && !Pause(conn, delivery.stall_ms)) return false;
  // A drop ends with Abort instead of the Close below and never allows reuse.
  if (delivery.kind == Delivery::Kind::kDrop) {
    conn.Abort();
    return false;
  }
  // Cut deliveries always arrive here with keep_alive false, so a truncated body is followed by
  // Close and the client gets fewer bytes than Content-Length announced.
  if (!keep_alive) conn.Close();
  return sent && keep_alive;
}

}  // namespace

std::uint64_t HttpResponse::BodyLength() const {
  if (generated_size) return *generated_size;
  if (!file.empty()) return file_size;
  return body.size();
}

bool WriteResponse(Connection& conn, const HttpResponse& response, std::uint64_t& body_bytes) {
  body_bytes = 0;
  const std::uint64_t length = response.BodyLength();
  const bool endless = response.delivery.kind == Delivery::Kind::kEndless;
  // Cut and endless deliveries force Connection: close, since the bytes that follow will not
  // complete the body the head announces.
  const bool keep_alive = !response.close && !Cuts(response.delivery) && !endless;

  std::string head =
      "HTTP/1.1 " + std::to_string(response.status) + " " + ReasonPhrase(response.status) + "\r\n";
  head += "Content-Type: " + response.content_type + "\r\n";
  // Content-Length always states the full length, even when the delivery later cuts the body
  // short.
  head += endless ? std::string("Transfer-Encoding: chunked\r\n")
                  : "Content-Length: " + std::to_string(length) + "\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  head += keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  // Latency is spent before the head, so the client waits for the first byte of the answer.
  if (!Pause(conn, response.link.latency_ms) || !conn.Write(head)) return false;

  // body_bytes comes from the connection's own byte count, so it is what the delivery actually
  // wrote, without the head.
  const std::uint64_t head_end = conn.BytesWritten();
  conn.SetBandwidthCap(response.link.cap);
  const bool again = WriteBody(conn, response, length, keep_alive);
  conn.SetBandwidthCap(nullptr);
  body_bytes = conn.BytesWritten() - head_end;
  return again;
}

}  // namespace devbench::sim
