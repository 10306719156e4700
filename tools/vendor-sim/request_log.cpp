#include "tools/vendor-sim/request_log.h"

#include <json/json.h>
#include <openssl/evp.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace devbench::sim {
namespace {

constexpr std::size_t kMaxLoggedBody = 1 << 20;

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
    if (text.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
    }
    i += extra + 1;
  }
  return true;
}

std::string Base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace

RequestLog::~RequestLog() {
  if (file_ != nullptr) std::fclose(file_);
}

bool RequestLog::Open(const std::filesystem::path& path, std::string& error) {
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    error = "cannot create " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void RequestLog::Write(const HttpRequest& request, const std::string& route, int status,
                       const std::string& fault) {
  Json::Value line(Json::objectValue);
  line["time"] = Json::Int64(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count());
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
  line["route"] = route;
  line["status"] = status;
  line["fault"] = fault;

  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  const std::string text = Json::writeString(writer, line) + "\n";
  std::lock_guard lock(mutex_);
  if (file_ == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), file_);
  std::fflush(file_);
}

}  // namespace devbench::sim
