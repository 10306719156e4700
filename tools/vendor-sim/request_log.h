#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include "tools/vendor-sim/http_request.h"

namespace devbench::sim {

// requests.jsonl: one JSON object per request, written before the answer goes out, so a test
// can see a request that is still being answered (a stalled one, say). What only the end of the
// answer tells - the body bytes that went out and when it ended - sits in fixed-width slots at
// the end of the line, null until then and filled in place afterwards.
class RequestLog {
 public:
  RequestLog() = default;
  ~RequestLog();
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  bool Open(const std::filesystem::path& path, std::string& error);
  // route is the route name ("" for unknown paths), fault the applied fault's kind or "".
  // Returns where the line's end slots lie, for Finish (-1 when nothing was written).
  std::int64_t Write(const HttpRequest& request, const std::string& route, int status,
                     const std::string& fault);
  // Fills in the end slots of the line that Write placed there.
  void Finish(std::int64_t slots, std::uint64_t body_bytes);

 private:
  std::mutex mutex_;
  int fd_ = -1;
  std::uint64_t end_ = 0;
};

}  // namespace devbench::sim
