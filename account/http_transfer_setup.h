#pragma once

#include <curl/curl.h>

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
};

// Sets every option `request` needs on a fresh or reset handle, with `state` as the callbacks'
// data and `headers` holding the header lines; both must live until the transfer ends. False
// when the header lines could not be made.
bool SetUpTransfer(CURL* curl, const HttpRequest& request, TransferState& state,
                   HeaderList& headers);

}  // namespace devbench
