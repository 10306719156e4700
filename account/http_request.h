#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "util/result_code.h"

namespace devbench {

// Service answers are small JSON documents: the manifest of an SDK of thousands of files stays
// below one MiB. A larger answer is broken or hostile, and kept whole it could take all memory;
// FetchText abandons it, so no answer parser ever sees more than this.
inline constexpr std::size_t kMaxTextAnswerBytes = 8 * 1024 * 1024;

// Every kind of exchange with the vendor's services. Each kind fixes its options, its headers and
// how transfer failures map to result codes.
enum class RequestKind {
  TokenByPassword,
  TokenRefresh,
  DeveloperInfo,
  OfflinePackageInfo,
  OfflinePackageDownload,
  UpdateCheck,
  DifferenceUpload,
  UpdateFileDownload,
  // An object of the team's mirror: no token, no cookie and no header of ours goes to it.
  MirrorFileDownload,
};

// Called with the bytes received so far and the announced total. Returning false abandons the
// transfer (a closed dialog's task); it then ends as a failed transfer.
using ProgressFunction = std::function<bool(std::int64_t now, std::int64_t total)>;

// Stores received bytes; false when not all of them could be stored, which ends the transfer.
using WriteFunction = std::function<bool(const char* data, std::size_t size)>;

// What is known of an answer when its body begins.
struct ResponseStart {
  long status = 0;
  std::int64_t announced = -1;             // the body's announced length, -1 when none
  std::optional<std::int64_t> rangeStart;  // where a partial answer (206) begins in the file
};

// Called once, before the first byte of the body is stored. Returning false abandons the transfer
// with nothing stored.
using BodyStartFunction = std::function<bool(const ResponseStart& start)>;

class ReceivePacer;

// Where requests go and whom they trust besides the system's authorities.
struct NetworkSettings {
  std::string proxy;  // a libcurl proxy URL; empty takes the environment's, as the curl tool does
  std::filesystem::path extraAuthorities;  // a PEM file of authorities trusted as well
};

struct HttpRequest {
  RequestKind kind = RequestKind::TokenByPassword;
  std::string url;
  std::optional<std::string> body;   // a POST when present, else a GET
  std::string authorization;         // "Basic <credential>" or "Bearer <token>", or empty
  std::filesystem::path cookieJar;   // cookies received are written here when not empty
  std::filesystem::path cookieFile;  // cookies sent are read from here when not empty
  ProgressFunction progress;
  BodyStartFunction beforeBody;
  // A download that continues a partial file asks for the bytes from here on; the server may
  // still answer with the whole file (200).
  std::optional<std::int64_t> resumeFrom;
  // The transfer is abandoned as soon as this is set (Ctrl+C at the terminal); it then ends as
  // a failed one. Null: only `progress` can abandon it.
  const std::atomic<bool>* cancel = nullptr;
  // How long the whole exchange may last, connecting included; zero for no limit. Small answers
  // have one, so that a server sending a byte now and then cannot hold a worker for ever.
  std::chrono::seconds deadline{0};
  NetworkSettings network;
  // A transfer that receives fewer than `minimumRate` bytes a second for `minimumRateTime` in a
  // row ends as failed, so that a slow mirror leaves the file to the vendor; 0 keeps only the
  // limit for a transfer that receives nothing at all.
  std::int64_t minimumRate = 0;
  std::chrono::seconds minimumRateTime{0};
  // The bandwidth limit this transfer shares with the others of its update or download; null
  // for none. It must outlive the transfer.
  ReceivePacer* pacer = nullptr;
};

// Makes libcurl ready for the whole process. Called once at start-up, before any worker exists;
// later calls do nothing.
void InitHttpOnce();

// One connection cache for a series of requests (the files of one update share it).
class HttpSession {
 public:
  HttpSession();
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  // A request whose answer is text: the body is collected whatever the HTTP status. An answer
  // beyond a few MiB is abandoned as unusable (ResultBadResponse) instead of being kept.
  // `transferCode`, when given, receives libcurl's own result for callers that word
  // particular failures themselves. A request that ran past its deadline counts as one that
  // could not connect (CURLE_COULDNT_CONNECT): to the user both are a network timeout.
  ResultCode FetchText(const HttpRequest& request, std::string& body, int* transferCode = nullptr);
  // A download: success needs HTTP status 200, or 206 for a resumed one.
  ResultCode Download(const HttpRequest& request, const WriteFunction& write);

 private:
  ResultCode Perform(const HttpRequest& request, const WriteFunction& write, long& status,
                     int* transferCode);
  void* handle_;
};

// Whether a download answered with `status` delivered what `request` asked for.
bool DownloadSucceeded(const HttpRequest& request, long status);

// FetchText on a session of its own.
ResultCode PerformTextRequest(const HttpRequest& request, std::string& body,
                              int* transferCode = nullptr);

// The percentage shown for a transfer, or nullopt while nothing is known about its size. A
// transfer that continues a file counts the `before` bytes the file already had.
std::optional<int> ProgressPercent(std::int64_t now, std::int64_t total, std::int64_t before = 0);

// The application/x-www-form-urlencoded form of one value.
std::string FormEncode(const std::string& value);

// "Content-type:...", then the authorisation line, then "Expect:" for bodies over 1024 bytes.
std::vector<std::string> RequestHeaderLines(const HttpRequest& request);

// How a transfer that libcurl reported as failed (`curlCode`), or a download answered with
// another status than 200, maps to a result for `kind`.
ResultCode MapTransferFailure(RequestKind kind, int curlCode);

}  // namespace devbench
