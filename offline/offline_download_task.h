#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

#include "account/cloud_account.h"
#include "account/http_request.h"
#include "config/config_store.h"
#include "core/message_sink.h"
#include "offline/package_info.h"
#include "util/result_code.h"

namespace devbench {

// Every developer gets the package of this version line, whatever the dialog's list shows.
inline constexpr const char* kOfflineSdkVersion = "2.0.0.0";

// What the download works with besides its task.
struct OfflineDownloadEnvironment {
  CConfigStore& store;  // the package-information address
  const CloudAccount& account;
  MessageSink& dialog;               // StepText with each progress line, TaskFinished at the end
  std::filesystem::path cookieFile;  // the session the information request opens for the download
};

// Beside config.ini, apart from the update's session.
std::filesystem::path DefaultOfflineCookieFile();

// The source text of the first problem with the file the developer chose to save the package
// as (a folder that does not exist, then no usable file name), or nullopt when it may be used.
std::optional<std::string> CheckDownloadPath(const std::filesystem::path& file);

// The source text the download dialog shows for a failed result; empty for ResultOk.
std::string DownloadFailureText(ResultCode result);

// One download of the offline package into a file, on the download dialog's worker thread.
// The dialog shares the task and its sink with that thread, so that after Abandon it may close
// while the thread winds down.
class OfflineDownloadTask {
 public:
  explicit OfflineDownloadTask(std::filesystem::path file,
                               std::string sdkVersion = kOfflineSdkVersion);
  OfflineDownloadTask(const OfflineDownloadTask&) = delete;
  OfflineDownloadTask& operator=(const OfflineDownloadTask&) = delete;

  // Package information, the download with its progress, the digest check; each step only when
  // the one before succeeded. Ends with TaskFinished carrying the result and, for a failure, the
  // translated text to show, unless abandoned.
  void Run(const OfflineDownloadEnvironment& env);

  // From the dialog's thread when it closes: the transfer stops at its next progress call (at
  // least once a second, even while nothing arrives), no later step starts, nothing more is sent
  // to the dialog, and the file keeps what it received.
  void Abandon() { abandoned_.store(true); }
  bool Abandoned() const { return abandoned_.load(); }

  const std::filesystem::path& FilePath() const { return file_; }
  // Read these only once TaskFinished arrived.
  ResultCode Result() const { return result_; }
  const PackageInfo& Package() const { return package_; }

 private:
  ResultCode FetchPackageInfo(const OfflineDownloadEnvironment& env);
  ResultCode DownloadPackage(const OfflineDownloadEnvironment& env);
  // One transfer into the package's partial file; `resume` continues what an earlier attempt
  // at the same package left there.
  ResultCode FetchPackage(const OfflineDownloadEnvironment& env, bool resume);
  ResultCode PerformPackageInfoRequest(HttpRequest& request, std::string& answer) const;
  ResultCode CheckPackageDigest(const OfflineDownloadEnvironment& env);
  void ShowProgress(const OfflineDownloadEnvironment& env, const std::string& text,
                    const ProgressCount& count = {}) const;

  const std::filesystem::path file_;
  const std::string sdkVersion_;
  PackageInfo package_;
  ResultCode result_ = ResultFailed;
  std::string failText_;       // a failure that the result's usual text does not describe
  bool resumed_ = false;       // the last transfer continued an earlier attempt
  bool partComplete_ = false;  // an earlier attempt had fetched the whole package
  std::atomic<bool> abandoned_{false};
};

}  // namespace devbench
