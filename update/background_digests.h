#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "update/update_context.h"

namespace devbench {

// Digests of fetched files that were not digested as they were written (a file continued from an
// earlier attempt), taken on a thread of their own while the other files are still on their way:
// the link, not the disk, sets the pace of a download, so by its end the verification finds every
// such file read and digested once more already.
class BackgroundDigests {
 public:
  BackgroundDigests();
  // Files not digested yet are left without a digest.
  ~BackgroundDigests();
  BackgroundDigests(const BackgroundDigests&) = delete;
  BackgroundDigests& operator=(const BackgroundDigests&) = delete;

  // Queues the complete file at the entry's tempPath.
  void Add(FileEntry& entry);
  // Waits until every queued file is digested and stores each digest as its entry's
  // fetchedDigest, on the calling thread.
  void Finish();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<FileEntry*, std::filesystem::path>> queue_;
  std::vector<std::pair<FileEntry*, std::string>> done_;
  bool busy_ = false;
  bool stopping_ = false;
  // Started last, so that everything it uses is there before it runs.
  std::thread thread_;
};

}  // namespace devbench
