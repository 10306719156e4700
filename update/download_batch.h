#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "account/http_transfer_pool.h"
#include "account/receive_pacer.h"
#include "update/background_digests.h"
#include "update/mirror_health.h"
#include "update/mirror_source.h"
#include "update/partial_download.h"
#include "update/update_context.h"
#include "update/update_environment.h"
#include "util/folders.h"

namespace devbench {

// The fetching of one update's files: several at once over a pool of connections, started in
// list order, each continued from what an earlier attempt left of it. With one connection it
// fetches them one after another, exactly as a single transfer loop would.
//
// What the user sees stays as it is with one connection: each file's progress line goes to its
// own log row and counts the files finished so far; the cancel flag is read before each new
// transfer and running ones finish; a failed file stops the transfers still running, and the
// first failing file in list order decides the text and the result.
//
// Each fetched file is read back and digested in the background as soon as it is whole; a batch
// that succeeds leaves the digests in the entries for the verification.
//
// With a team mirror, each file is asked of the mirror first, by its digest, and only its own
// digest decides whether the copy is taken: a file the mirror lacks, cannot give fast enough or
// gives with another digest comes from the vendor's address instead, with a line in the log.
class DownloadBatch {
 public:
  struct Options {
    int connections = 1;
    std::optional<MirrorSource> mirror;
    // Each file's digest is taken before it gets its name, and a file that does not match never
    // gets it: for a folder that others read while it fills.
    bool checkBeforeNaming = false;
  };

  DownloadBatch(const UpdateEnvironment& env, UpdateContext& context, std::string token,
                Options options);
  ~DownloadBatch();
  DownloadBatch(const DownloadBatch&) = delete;
  DownloadBatch& operator=(const DownloadBatch&) = delete;

  ResultCode Run();

 private:
  struct ActiveFile;
  struct Failure {
    std::size_t index = 0;
    ResultCode result = ResultFailed;
    std::string text;
  };

  // Starts files in list order until the pool is full, the list is done or starting stopped.
  void FillPool();
  bool TakeCachedCopy(const FileEntry& entry) const;
  // Whether the file is to be asked of the mirror first.
  bool AskMirror(const FileEntry& entry) const;
  // Copies the file from a mirror folder; false when the vendor is to give it.
  bool TakeFromMirrorFolder(FileEntry& entry);
  void MirrorFailed(const FileEntry& entry, const std::string& why);
  // Part files that earlier attempts left of other versions of the files to fetch; learns what
  // the download folders hold.
  void RemoveStalePartFiles();
  bool StartFile(std::size_t index, bool resume, bool fromMirror);
  void Finish(const HttpTransferPool::Finished& finished);
  void FinishFromMirror(const ActiveFile& file, ResultCode result, const std::string& why);
  // Gives the complete part file its name once its digest was taken when that is asked for.
  void Complete(const ActiveFile& file);
  static bool NeedsWholeFile(const ActiveFile& file, ResultCode result);
  void Fail(std::size_t index, ResultCode result, std::string text);
  ProgressFunction ProgressReporter(ActiveFile& file);
  void ReportProgress(FileEntry& entry, int percent);
  // Files done of the files to fetch, and the bytes received so far (their total is not known).
  ProgressCount Count() const;
  void StopRunning();
  ResultCode AbortAll();

  const UpdateEnvironment& env_;
  UpdateContext& context_;
  const std::string token_;
  const Options options_;
  const std::size_t connections_;
  int total_ = 0;
  int done_ = 0;
  std::uint64_t received_ = 0;
  std::size_t next_ = 0;
  bool stopStarting_ = false;
  bool cancelled_ = false;
  std::optional<Failure> failure_;  // the earliest in list order so far
  std::map<std::size_t, std::unique_ptr<ActiveFile>> active_;
  const NetworkSettings network_;
  // [DOWNLOAD] max_kbps, shared by every transfer of the pool.
  ReceivePacer pacer_;
  MirrorHealth mirrorHealth_;
  // The folders of the download and of the installation the files go into.
  FolderMaker folders_;
  // What the download folders held once the stale part files were gone.
  DownloadFolderListing listing_;
  BackgroundDigests digests_;
  // Declared last, so that its transfers end before the files they write into go.
  HttpTransferPool pool_;
};

}  // namespace devbench
