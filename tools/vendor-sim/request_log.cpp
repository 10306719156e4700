/*
 * Appends one compact JSON line per request to a log opened with truncation, and later patches two
 * trailing members of that line in place. Write renders the request, drops the closing brace,
 * appends fixed-width null slots and returns the offset of those slots. Finish overwrites exactly
 * that many bytes at that offset with the real values. One mutex serialises the offset bookkeeping
 * and the positioned writes, so lines from concurrent requests do not overlap.
 */
#include "tools/vendor-sim/request_log.h"

#include <json/json.h>
#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace devbench::sim {
namespace {

// Only the first MiB of a body is logged; body_size still reports the full length.
constexpr std::size_t kMaxLoggedBody = 1 << 20;
constexpr std::size_t kSlotWidth = 20;  // digits of the largest 64-bit number

// Bodies that are not UTF-8 go into "body_base64", because JSON text cannot carry them.
bool IsValidUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    if (c >= 0x80) {
      if ((c >> 5) == 0x6) {
        extra = 1;
      } else if ((c >> 4) == 0xE) {
        extra = 2;
      } else if ((c >> 3) == 0x1E) {
        extra = 3;
      } else {
        return false;
      }
    }
    // There are too few bytes left for the continuation bytes the lead byte promised. A lone 0xC3
    // as the last byte has extra 1 with 1 byte left, so it fails. A cut at kMaxLoggedBody can end
    // a body this way, which sends it to body_base64.
    if (text.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
    }
    i += extra + 1;
  }
  return true;
}

std::string Base64(const std::string& bytes) {
  // Room for 4 characters per started 3-byte group, plus the NUL that EVP_EncodeBlock writes. For
  // example, 5 bytes give 8 characters in a 9-byte buffer, and the resize below drops the NUL.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The members filled in once the answer is over. Every value is padded with blanks to the
// same width (JSON allows blanks after a value), so the filled slots replace the empty ones
// byte for byte and the line keeps its length.
std::string EndSlots(const std::string& sent_bytes, const std::string& finished) {
  const auto pad = [](std::string value) {
    // Shorter values are blank-padded to 20. A uint64 or a millisecond timestamp has at most 20
    // digits, so a filled slot is as long as a null one.
    value.resize(std::max(value.size(), kSlotWidth), ' ');
    return value;
  };
  return ",\"sent_bytes\":" + pad(sent_bytes) + ",\"finished\":" + pad(finished) + "}";
}

bool WriteAt(int fd, const std::string& text, std::uint64_t offset) {
  return ::pwrite(fd, text.data(), text.size(), static_cast<off_t>(offset)) ==
         static_cast<ssize_t>(text.size());
}

}  // namespace

RequestLog::~RequestLog() {
  if (fd_ >= 0) ::close(fd_);
}

bool RequestLog::Open(const std::filesystem::path& path, std::string& error) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    error = "cannot create " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::int64_t RequestLog::Write(const HttpRequest& request, const std::string& route, int status,
                               const std::string& fault) {
  Json::Value line(Json::objectValue);
  line["time"] = Json::Int64(NowMs());
  line["scheme"] = request.scheme;
  line["method"] = request.method;
  line["target"] = request.target;
  line["path"] = request.path;
  line["query"] = request.query;
  line["headers"] = Json::Value(Json::arrayValue);
  for (const std::string& header : request.raw_headers) line["headers"].append(header);
  const std::string body = request.body.substr(0, kMaxLoggedBody);
  if (IsValidUtf8(body)) {
    line["body"] = body;
  } else {
    line["body_base64"] = Base64(body);
  }
  line["body_size"] = Json::UInt64(request.body.size());
  const std::string range = request.Header("Range");
  line["range"] = range.empty() ? Json::Value() : Json::Value(range);
  line["route"] = route;
  line["status"] = status;
  line["fault"] = fault;

  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  std::string text = Json::writeString(writer, line);
  text.pop_back();  // the closing brace; the end slots close the object
  std::lock_guard lock(mutex_);
  if (fd_ < 0) return -1;
  // Offset of the end slots: where this line starts, plus the object text without its brace.
  const std::uint64_t slots = end_ + text.size();
  text += EndSlots("null", "null") + "\n";
  // On a failed write, end_ stays put and -1 tells Finish to skip the line.
  if (!WriteAt(fd_, text, end_)) return -1;
  end_ += text.size();
  return static_cast<std::int64_t>(slots);
}

void RequestLog::Finish(std::int64_t slots, std::uint64_t body_bytes) {
  if (slots < 0) return;
  const std::string filled = EndSlots(std::to_string(body_bytes), std::to_string(NowMs()));
  std::lock_guard lock(mutex_);
  // Same-length text at the saved offset, so neither this line nor any line after it moves; the
  // write result is not checked.
  WriteAt(fd_, filled, static_cast<std::uint64_t>(slots));
}

}  // namespace devbench::sim
