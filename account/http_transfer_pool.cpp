#include "account/http_transfer_pool.h"

#include <algorithm>

#include "account/http_transfer_setup.h"

namespace devbench {
namespace {

// How long one wait for network activity may last before the loop looks again; progress
// callbacks keep coming at least this often, so an abort is noticed.
constexpr int kPollMilliseconds = 1000;

}  // namespace

struct HttpTransferPool::Transfer {
  std::size_t id = 0;
  HttpRequest request;
  WriteFunction write;
  CURL* curl = nullptr;
  TransferState state;
  HeaderList headers;

  ~Transfer() {
    if (curl) curl_easy_cleanup(curl);
  }
};

HttpTransferPool::HttpTransferPool(int connections)
    : multi_(curl_multi_init()), share_(curl_share_init()) {
  // Every transfer runs on the pool's thread: the share needs no locks.
  if (share_) {
    curl_share_setopt(static_cast<CURLSH*>(share_), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  }
  if (!multi_) return;
  CURLM* multi = static_cast<CURLM*>(multi_);
  const long limit = std::max(connections, 1);
  // The connections stay with the pool, so each file after the first few starts on a warm one.
  curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, limit);
  curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, limit);
  curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, limit);
}

HttpTransferPool::~HttpTransferPool() {
  AbortAll();
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
  if (share_) curl_share_cleanup(static_cast<CURLSH*>(share_));
}

bool HttpTransferPool::Start(std::size_t id, HttpRequest request, WriteFunction write) {
  if (!multi_) return false;
  auto transfer = std::make_unique<Transfer>();
  transfer->id = id;
  transfer->request = std::move(request);
  transfer->write = std::move(write);
  transfer->curl = curl_easy_init();
  if (!transfer->curl) return false;
  transfer->state.write = &transfer->write;
  // A cookie file an earlier transfer read into the share is not read again.
  const bool sharesCookies = share_ && !transfer->request.cookieFile.empty();
  const bool cookiesRead =
      sharesCookies && !cookieFilesRead_.insert(transfer->request.cookieFile.native()).second;
  if (cookiesRead) transfer->request.cookieFile.clear();
  if (!SetUpTransfer(transfer->curl, transfer->request, transfer->state, transfer->headers)) {
    return false;
  }
  if (sharesCookies) curl_easy_setopt(transfer->curl, CURLOPT_SHARE, static_cast<CURLSH*>(share_));
  // The cookie engine on, with no file to read: the cookies are the share's.
  if (cookiesRead) curl_easy_setopt(transfer->curl, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(transfer->curl, CURLOPT_PRIVATE, transfer.get());
  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), transfer->curl) != CURLM_OK) {
    return false;
  }
  transfers_.push_back(std::move(transfer));
  return true;
}

std::vector<HttpTransferPool::Finished> HttpTransferPool::WaitForFinished() {
  std::vector<Finished> finished;
  CURLM* multi = static_cast<CURLM*>(multi_);
  while (finished.empty() && !transfers_.empty()) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      // The pool itself broke: every transfer ends as failed.
      for (const auto& transfer : transfers_) {
        finished.push_back({transfer->id, MapTransferFailure(transfer->request.kind, CURLE_OK), 0,
                            "curl_multi_perform failed"});
      }
      AbortAll();
      return finished;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      Transfer* transfer = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
      Finished done{transfer->id, ResultOk, 0, {}};
      curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &done.status);
      if (message->data.result != CURLE_OK) {
        done.result = MapTransferFailure(transfer->request.kind, message->data.result);
        done.reason = std::string(curl_easy_strerror(message->data.result)) + " (curl " +
                      std::to_string(message->data.result) + ")";
      } else if (!DownloadSucceeded(transfer->request, done.status)) {
        done.result = MapTransferFailure(transfer->request.kind, CURLE_OK);
        done.reason = "HTTP " + std::to_string(done.status);
      }
      finished.push_back(done);
      Remove(*transfer);
    }
    if (finished.empty() && !transfers_.empty()) {
      curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
    }
  }
  return finished;
}

void HttpTransferPool::AbortAll() {
  while (!transfers_.empty()) Remove(*transfers_.back());
}

void HttpTransferPool::Remove(Transfer& transfer) {
  curl_multi_remove_handle(static_cast<CURLM*>(multi_), transfer.curl);
  std::erase_if(transfers_, [&](const auto& t) { return t.get() == &transfer; });
}

}  // namespace devbench
