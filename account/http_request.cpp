/*
 * Runs single libcurl transfers and holds helpers shared with the transfer pool: header lines,
 * form encoding, progress percentages and failure mapping. HttpSession keeps one easy handle and
 * resets its options before each request. Perform sets the handle up through SetUpTransfer, runs
 * it, then reads the status and maps any failure. FetchText and Download interpret the result in
 * two ways, and PerformTextRequest runs FetchText on a session of its own.
 */
#include "account/http_request.h"

#include <curl/curl.h>

#include <mutex>

#include "account/http_transfer_setup.h"

namespace devbench {
namespace {

constexpr std::size_t kExpectThreshold = 1024;

}  // namespace

void InitHttpOnce() {
  static std::once_flag once;
  // call_once runs the global initialisation exactly once, even when several threads arrive
  // together.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

std::vector<std::string> RequestHeaderLines(const HttpRequest& request) {
  std::vector<std::string> lines;
  // The package download itself goes out without any header of ours, and so does a request to
  // the mirror, which is no service of the vendor's.
  if (request.kind == RequestKind::OfflinePackageDownload ||
      request.kind == RequestKind::MirrorFileDownload) {
    return lines;
  }
  lines.push_back("Content-type:application/x-www-form-urlencoded");
  if (!request.authorization.empty()) lines.push_back("Authorization:" + request.authorization);
  // An empty "Expect:" line stops libcurl from adding its own Expect header to the POST.
  if (request.body && request.body->size() > kExpectThreshold) lines.push_back("Expect:");
  return lines;
}

std::string FormEncode(const std::string& value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  // Bytes are read as unsigned, so c >> 4 stays within 0..15 for bytes above 0x7F. For example,
  // '/' becomes "%2F" and UTF-8 'é' becomes "%C3%A9".
  for (unsigned char c : value) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '*') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::optional<int> ProgressPercent(std::int64_t now, std::int64_t total, std::int64_t before) {
  if (total < 1 || now < 1) return std::nullopt;
  // For example, before = 500, now = 250 and total = 1000 give 750 * 100 / 1500 = 50.
  return static_cast<int>((before + now) * 100 / (before + total));
}

ResultCode MapTransferFailure(RequestKind kind, int curlCode) {
  switch (kind) {
    case RequestKind::TokenByPassword:
    case RequestKind::TokenRefresh:
    case RequestKind::DeveloperInfo:
      // Sign-in kinds keep "no host" and "no connection" apart; GetValidAccessToken keeps a stored
      // token for both rather than prompting.
      if (curlCode == CURLE_COULDNT_RESOLVE_HOST) return ResultHostUnresolved;
      if (curlCode == CURLE_COULDNT_CONNECT) return ResultConnectFailed;
      return ResultFailed;
    case RequestKind::OfflinePackageInfo:
    case RequestKind::UpdateCheck:
    case RequestKind::DifferenceUpload:
      if (curlCode == CURLE_COULDNT_RESOLVE_HOST || curlCode == CURLE_COULDNT_CONNECT) {
        return ResultConnectFailed;
      }
      return ResultFailed;
    case RequestKind::OfflinePackageDownload:
    case RequestKind::UpdateFileDownload:
    case RequestKind::MirrorFileDownload:
      // Download kinds use one result for every libcurl code.
      return ResultDownloadFailed;
  }
  return ResultFailed;
}

HttpSession::HttpSession() : handle_(curl_easy_init()) {}

HttpSession::~HttpSession() {
  if (handle_) curl_easy_cleanup(static_cast<CURL*>(handle_));
}

ResultCode HttpSession::FetchText(const HttpRequest& request, std::string& body,
                                  int* transferCode) {
  long status = 0;
  bool tooLarge = false;
  const WriteFunction append = [&body, &tooLarge](const char* data, std::size_t size) {
    // Comparing against the room left cannot wrap, because body never exceeds the limit. Returning
    // false makes libcurl abort the transfer.
    tooLarge = size > kMaxTextAnswerBytes - body.size();
    if (!tooLarge) body.append(data, size);
    return !tooLarge;
  };
  const ResultCode result = Perform(request, append, status, transferCode);
  if (!tooLarge) return result;
  // The partial text is dropped, so no parser sees a cut-off answer.
  body.clear();
  return ResultBadResponse;
}

ResultCode HttpSession::Download(const HttpRequest& request, const WriteFunction& write) {
  long status = 0;
  const ResultCode result = Perform(request, write, status, nullptr);
  if (result != ResultOk) return result;
  // With CURLE_OK, a refused status still maps to the download failure for download kinds, and to
  // ResultFailed otherwise.
  return DownloadSucceeded(request, status) ? ResultOk : MapTransferFailure(request.kind, CURLE_OK);
}

ResultCode HttpSession::Perform(const HttpRequest& request, const WriteFunction& write,
                                long& status, int* transferCode) {
  CURL* curl = static_cast<CURL*>(handle_);
  if (!curl) return ResultFailed;
  // Reset clears the previous request's options but keeps the open connections.
  curl_easy_reset(curl);
  TransferState state;
  state.write = &write;
  HeaderList headers;
  if (!SetUpTransfer(curl, request, state, headers)) return ResultFailed;
  CURLcode code = curl_easy_perform(curl);
  if (state.deadlinePassed) code = CURLE_COULDNT_CONNECT;
  // The header list dies when Perform returns while the handle lives on, so the handle must not
  // keep pointing at it.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (transferCode) *transferCode = code;
  if (code != CURLE_OK) return MapTransferFailure(request.kind, code);
  return ResultOk;
}

bool DownloadSucceeded(const HttpRequest& request, long status) {
  // A 206 counts only when a range was asked for; otherwise it would be part of a file taken as
  // the whole.
  return status == 200 || (status == 206 && request.resumeFrom.has_value());
}

ResultCode PerformTextRequest(const HttpRequest& request, std::string& body, int* transferCode) {
  HttpSession session;
  return session.FetchText(request, body, transferCode);
}

}  // namespace devbench
