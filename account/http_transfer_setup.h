#pragma once

#include <curl/curl.h>

#include <chrono>
#include <memory>

#include "account/http_request.h"

namespace devbench {

struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// The callbacks' view of one running transfer.
struct TransferState {
  CURL* curl = nullptr;
  const HttpRequest* request = nullptr;
  const WriteFunction* write = nullptr;
  bool bodyStarted = false;
  std::chrono::steady_clock::time_point deadline;  // when the request has a time limit
  bool deadlinePassed = false;                     // the transfer was ended by it
};

// Sets every option `request` needs on a fresh or reset handle, with `state` as the callbacks'
// data and `headers` holding the header lines; both must live until the transfer ends. The
// request's time limit counts from here. False when the header lines could not be made.
bool SetUpTransfer(CURL* curl, const HttpRequest& request, TransferState& state,
                   HeaderList& headers);

}  // namespace devbench
