/*
 * One worker thread, started at construction, digests queued files: Add appends to queue_ and
 * wakes it, Run digests each file outside the lock into done_, and Finish waits until the worker
 * is idle before writing each digest into its entry.
 */
#include "update/background_digests.h"

#include "util/md5.h"

namespace devbench {

BackgroundDigests::BackgroundDigests() : thread_([this] { Run(); }) {}

BackgroundDigests::~BackgroundDigests() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundDigests::Add(FileEntry& entry) {
  {
    const std::lock_guard lock(mutex_);
    queue_.emplace_back(&entry, entry.tempPath);
  }
  changed_.notify_all();
}

void BackgroundDigests::Finish() {
  std::vector<std::pair<FileEntry*, std::string>> done;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
    done.swap(done_);
  }
  for (auto& [entry, digest] : done) entry->fetchedDigest = std::move(digest);
}

void BackgroundDigests::Run() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    auto [entry, file] = std::move(queue_.front());
    queue_.pop_front();
    // Set before unlocking, so that Finish, which sees the queue empty once this file is popped,
    // still waits for this file's digest.
    busy_ = true;
    lock.unlock();
    std::string digest = FileMd5Hex(file);
    lock.lock();
    done_.emplace_back(entry, std::move(digest));
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace devbench
