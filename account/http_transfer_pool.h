#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "account/http_request.h"

namespace devbench {

// Several downloads at once, over at most a given number of connections that are kept open
// and reused from one file to the next. Everything runs on the calling thread: the callbacks of
// every transfer are called from inside WaitForFinished. A cookie file is read once, by the first
// transfer that names it; the later ones take its cookies from the pool, which sends each cookie
// only to the hosts it belongs to, as the file would.
class HttpTransferPool {
 public:
  explicit HttpTransferPool(int connections);
  ~HttpTransferPool();
  HttpTransferPool(const HttpTransferPool&) = delete;
  HttpTransferPool& operator=(const HttpTransferPool&) = delete;

  struct Finished {
    std::size_t id = 0;
    ResultCode result = ResultFailed;  // as HttpSession::Download decides it
    long status = 0;
    // For the log when it failed: libcurl's reason, or the HTTP status that refused the file.
    std::string reason;
  };

  // Queues a download under the caller's `id`; the request's callbacks and `write` must stay
  // valid until it has finished. False when libcurl could not take it.
  bool Start(std::size_t id, HttpRequest request, WriteFunction write);
  // Moves the transfers on until at least one of them has ended and returns those that did;
  // returns at once with nothing when none is running.
  std::vector<Finished> WaitForFinished();
  // Ends every running transfer at once; they are not reported.
  void AbortAll();
  std::size_t Running() const { return transfers_.size(); }

 private:
  struct Transfer;
  void Remove(Transfer& transfer);

  void* multi_;
  void* share_;
  // The cookie files a transfer of this pool has read.
  std::unordered_set<std::filesystem::path::string_type> cookieFilesRead_;
  // Last: the transfers go before the share they use.
  std::vector<std::unique_ptr<Transfer>> transfers_;
};

}  // namespace devbench
