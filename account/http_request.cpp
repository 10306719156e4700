#include "account/http_request.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/private_file.h"

namespace devbench {
namespace {

// A transfer that receives nothing for this long ends instead of holding its worker forever.
constexpr long kStallSeconds = 60;
constexpr long kConnectSeconds = 3;
constexpr std::size_t kExpectThreshold = 1024;

struct TransferState {
  CURL* curl = nullptr;
  const WriteFunction* write = nullptr;
  const ProgressFunction* progress = nullptr;
  const BodyStartFunction* beforeBody = nullptr;
  bool bodyStarted = false;
};

// The announced length is known once the head is in, which is before the first body bytes.
bool StartBody(TransferState& state) {
  state.bodyStarted = true;
  if (!*state.beforeBody) return true;
  curl_off_t announced = -1;
  curl_easy_getinfo(state.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  return (*state.beforeBody)(announced);
}

size_t WriteCallback(char* data, size_t size, size_t nmemb, void* userdata) {
  auto* state = static_cast<TransferState*>(userdata);
  if (!data || !state) return CURL_WRITEFUNC_ERROR;
  if (!state->bodyStarted && !StartBody(*state)) return CURL_WRITEFUNC_ERROR;
  const size_t bytes = size * nmemb;
  return (*state->write)(data, bytes) ? bytes : 0;
}

int ProgressCallback(void* clientp, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* state = static_cast<TransferState*>(clientp);
  return (*state->progress)(dlnow, dltotal) ? 0 : 1;
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

void InitHttpOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

std::vector<std::string> RequestHeaderLines(const HttpRequest& request) {
  std::vector<std::string> lines;
  // The package download itself goes out without any header of ours.
  if (request.kind == RequestKind::OfflinePackageDownload) return lines;
  lines.push_back("Content-type:application/x-www-form-urlencoded");
  if (!request.authorization.empty()) lines.push_back("Authorization:" + request.authorization);
  if (request.body && request.body->size() > kExpectThreshold) lines.push_back("Expect:");
  return lines;
}

std::string FormEncode(const std::string& value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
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

std::optional<int> ProgressPercent(std::int64_t now, std::int64_t total) {
  if (total < 1 || now < 1) return std::nullopt;
  return static_cast<int>(now * 100 / total);
}

ResultCode MapTransferFailure(RequestKind kind, int curlCode) {
  switch (kind) {
    case RequestKind::TokenByPassword:
    case RequestKind::TokenRefresh:
    case RequestKind::DeveloperInfo:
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
    tooLarge = size > kMaxTextAnswerBytes - body.size();
    if (!tooLarge) body.append(data, size);
    return !tooLarge;
  };
  const ResultCode result = Perform(request, append, status, transferCode);
  if (!tooLarge) return result;
  body.clear();
  return ResultBadResponse;
}

ResultCode HttpSession::Download(const HttpRequest& request, const WriteFunction& write) {
  long status = 0;
  const ResultCode result = Perform(request, write, status, nullptr);
  if (result != ResultOk) return result;
  return status == 200 ? ResultOk : MapTransferFailure(request.kind, CURLE_OK);
}

ResultCode HttpSession::Perform(const HttpRequest& request, const WriteFunction& write,
                                long& status, int* transferCode) {
  CURL* curl = static_cast<CURL*>(handle_);
  if (!curl) return ResultFailed;
  // Reset clears the previous request's options but keeps the open connections.
  curl_easy_reset(curl);

  std::unique_ptr<curl_slist, SlistDeleter> headers;
  for (const std::string& line : RequestHeaderLines(request)) {
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (!grown) return ResultFailed;
    headers.release();
    headers.reset(grown);
  }

  TransferState state{curl, &write, &request.progress, &request.beforeBody};
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Certificates and host names are always checked: whoever could answer in the vendor's place
  // would otherwise hand us programs that we run with administrator rights. A vendor with its
  // own authority is trusted through the same variable the curl tool reads.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (const char* caFile = std::getenv("CURL_CA_BUNDLE"); caFile && *caFile) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile);
  }
  if (request.kind != RequestKind::TokenByPassword) {
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  }
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  if (request.body) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body->size()));
  }
  if (!request.cookieJar.empty()) {
    // The session cookie signs the developer in: the file is the developer's alone.
    platform::MakeFilePrivate(request.cookieJar);
    curl_easy_setopt(curl, CURLOPT_COOKIEJAR, request.cookieJar.c_str());
  }
  if (!request.cookieFile.empty()) {
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, request.cookieFile.c_str());
  }
  if (request.kind == RequestKind::UpdateFileDownload) {
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteCallback);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
  if (request.progress) {
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, ProgressCallback);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
  }

  const CURLcode code = curl_easy_perform(curl);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  if (transferCode) *transferCode = code;
  if (code != CURLE_OK) return MapTransferFailure(request.kind, code);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  return ResultOk;
}

ResultCode PerformTextRequest(const HttpRequest& request, std::string& body, int* transferCode) {
  HttpSession session;
  return session.FetchText(request, body, transferCode);
}

}  // namespace devbench
