#pragma once

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "tools/vendor-sim/http_request.h"

namespace devbench::sim {

// requests.jsonl: one JSON object per request, written and flushed before the answer goes out,
// so a test that has its answer can already read the line.
class RequestLog {
 public:
  RequestLog() = default;
  ~RequestLog();
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  bool Open(const std::filesystem::path& path, std::string& error);
  // route is the route name ("" for unknown paths), fault the applied fault's kind or "".
  void Write(const HttpRequest& request, const std::string& route, int status,
             const std::string& fault);

 private:
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
};

}  // namespace devbench::sim
