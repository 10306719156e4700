#include "account/http_transfer_setup.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "account/receive_pacer.h"
#include "core/log.h"
#include "platform/ansi_code_page.h"
#include "platform/overrides.h"
#include "platform/path_text.h"
#include "platform/private_file.h"

namespace devbench {
namespace {

// A transfer that receives nothing for this long ends instead of holding its worker forever.
constexpr long kStallSeconds = 60;
constexpr long kConnectSeconds = 3;

// Where a 206 answer's body begins: "bytes N-M/T".
std::optional<std::int64_t> ContentRangeStart(CURL* curl) {
  curl_header* header = nullptr;
  if (curl_easy_header(curl, "Content-Range", 0, CURLH_HEADER, -1, &header) != CURLHE_OK) {
    return std::nullopt;
  }
  const std::string value = header->value;
  if (value.rfind("bytes ", 0) != 0) return std::nullopt;
  char* end = nullptr;
  const long long start = std::strtoll(value.c_str() + 6, &end, 10);
  if (end == value.c_str() + 6 || *end != '-' || start < 0) return std::nullopt;
  return start;
}

// The body's length as the head announces it, -1 when it does not. Read from the head itself:
// while the head's last line is handled libcurl may not have taken the length over yet.
std::int64_t AnnouncedLength(CURL* curl) {
  curl_off_t announced = -1;
  curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  if (announced >= 0) return announced;
  curl_header* header = nullptr;
  if (curl_easy_header(curl, "Content-Length", 0, CURLH_HEADER, -1, &header) != CURLHE_OK) {
    return -1;
  }
  char* end = nullptr;
  const long long length = std::strtoll(header->value, &end, 10);
  return end != header->value && *end == '\0' && length >= 0 ? length : -1;
}

// The status and the announced length are known once the head is in, which is before the first
// body bytes, and also when there is no body at all.
bool StartBody(TransferState& state) {
  state.bodyStarted = true;
  const BodyStartFunction& beforeBody = state.request->beforeBody;
  if (!beforeBody) return true;
  ResponseStart start;
  curl_easy_getinfo(state.curl, CURLINFO_RESPONSE_CODE, &start.status);
  start.announced = AnnouncedLength(state.curl);
  if (start.status == 206) start.rangeStart = ContentRangeStart(state.curl);
  return beforeBody(start);
}

// Update files may lie elsewhere than the service that names them; a mirror may send its
// clients on to another server as well.
bool FollowsRedirects(RequestKind kind) {
  return kind == RequestKind::UpdateFileDownload || kind == RequestKind::MirrorFileDownload;
}

// The blank line that ends the head of the answer that counts: not an interim 1xx answer, and
// not a redirect that libcurl is about to follow.
bool EndsFinalHead(TransferState& state, std::string_view line) {
  if (line != "\r\n" && line != "\n") return false;
  long status = 0;
  curl_easy_getinfo(state.curl, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200) return false;
  const bool followed = FollowsRedirects(state.request->kind);
  curl_header* location = nullptr;
  return !(followed && status >= 300 && status < 400 &&
           curl_easy_header(state.curl, "Location", 0, CURLH_HEADER, -1, &location) == CURLHE_OK);
}

// The answer is judged when its head ends: libcurl calls the writer only for body bytes, so an
// answer with an empty body (a 416 with "Content-Length: 0") would otherwise never be judged.
size_t HeaderCallback(char* data, size_t size, size_t nmemb, void* userdata) {
  auto* state = static_cast<TransferState*>(userdata);
  const size_t bytes = size * nmemb;
  if (!state->bodyStarted && EndsFinalHead(*state, std::string_view(data, bytes)) &&
      !StartBody(*state)) {
    return 0;
  }
  return bytes;
}

size_t WriteCallback(char* data, size_t size, size_t nmemb, void* userdata) {
  auto* state = static_cast<TransferState*>(userdata);
  if (!data || !state) return CURL_WRITEFUNC_ERROR;
  if (!state->bodyStarted && !StartBody(*state)) return CURL_WRITEFUNC_ERROR;
  const size_t bytes = size * nmemb;
  if (ReceivePacer* pacer = state->request->pacer) {
    // Not reading holds the sender back too: its window fills and it waits for us.
    std::this_thread::sleep_for(pacer->Take(bytes, ReceivePacer::Clock::now()));
  }
  return (*state->write)(data, bytes) ? bytes : 0;
}

// The configured file joins what libcurl already trusts (the system's bundle, or the one
// CURL_CA_BUNDLE names) instead of replacing it, as CURLOPT_CAINFO would.
CURLcode AddExtraAuthorities(CURL*, void* sslContext, void* userdata) {
  const auto* state = static_cast<const TransferState*>(userdata);
  const std::filesystem::path& file = state->request->network.extraAuthorities;
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
  if (store && X509_STORE_load_file(store, file.string().c_str()) == 1) return CURLE_OK;
  WriteLog("证书文件" + file.string() + "无法读取");
  return CURLE_SSL_CACERT_BADFILE;
}

// The most one read hands over at once while a limit holds: about an eighth of a second of it,
// so a small limit paces in small steps and a cancel is seen soon.
long PacedBufferSize(const ReceivePacer& pacer) {
  return static_cast<long>(
      std::clamp<std::int64_t>(pacer.BytesPerSecond() / 8, 1024, CURL_MAX_WRITE_SIZE));
}

// libcurl calls it about once a second even while nothing arrives (connecting included), so a
// cancel or the time limit is seen within a second.
int ProgressCallback(void* clientp, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* state = static_cast<TransferState*>(clientp);
  const HttpRequest& request = *state->request;
  if (request.cancel && request.cancel->load()) return 1;
  if (request.deadline.count() > 0 && std::chrono::steady_clock::now() >= state->deadline) {
    state->deadlinePassed = true;
    return 1;
  }
  return !request.progress || request.progress(dlnow, dltotal) ? 0 : 1;
}

bool MakeHeaderList(const HttpRequest& request, HeaderList& headers) {
  for (const std::string& line : RequestHeaderLines(request)) {
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (!grown) return false;
    headers.release();
    headers.reset(grown);
  }
  return true;
}

// libcurl opens the files it is given with fopen, which takes the system's ANSI code page on
// Windows (a path's own c_str() is UTF-16 there); libcurl keeps a copy of the text.
std::string CurlFileName(const std::filesystem::path& file) {
  return platform::Utf8ToAnsi(platform::PathToUtf8(file));
}

}  // namespace

bool SetUpTransfer(CURL* curl, const HttpRequest& request, TransferState& state,
                   HeaderList& headers) {
  if (!MakeHeaderList(request, headers)) return false;
  state.curl = curl;
  state.request = &request;
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Certificates and host names are always checked: whoever could answer in the vendor's place
  // would otherwise hand us programs that we run with administrator rights. A vendor with its
  // own authority is trusted through the same variable the curl tool reads.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (const std::string caFile = platform::CaBundleFile(); !caFile.empty()) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, platform::Utf8ToAnsi(caFile).c_str());
  }
  if (!request.network.extraAuthorities.empty()) {
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, AddExtraAuthorities);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &state);
  }
  if (!request.network.proxy.empty()) {
    // The configured proxy carries every request: the environment's exceptions are the
    // environment's, like its proxy.
    curl_easy_setopt(curl, CURLOPT_PROXY, request.network.proxy.c_str());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
  }
  if (request.pacer && request.pacer->Limited()) {
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, PacedBufferSize(*request.pacer));
  }
  if (request.kind != RequestKind::TokenByPassword) {
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  }
  const bool rateFloor = request.minimumRate > 0 && request.minimumRateTime.count() > 0;
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT,
                   rateFloor ? static_cast<long>(request.minimumRate) : 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                   rateFloor ? static_cast<long>(request.minimumRateTime.count()) : kStallSeconds);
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
    curl_easy_setopt(curl, CURLOPT_COOKIEJAR, CurlFileName(request.cookieJar).c_str());
  }
  if (!request.cookieFile.empty()) {
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, CurlFileName(request.cookieFile).c_str());
  }
  if (FollowsRedirects(request.kind)) {
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  }
  if (request.resumeFrom) {
    // A plain range rather than libcurl's resume: a server that ignores it answers 200 with the
    // whole file, which the writer then takes from its first byte.
    curl_easy_setopt(curl, CURLOPT_RANGE, (std::to_string(*request.resumeFrom) + "-").c_str());
  }
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, HeaderCallback);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &state);
  // A proxy's answer to CONNECT is no head of ours.
  curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteCallback);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
  if (request.progress || request.cancel || request.deadline.count() > 0) {
    state.deadline = std::chrono::steady_clock::now() + request.deadline;
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, ProgressCallback);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
  }
  return true;
}

}  // namespace devbench
