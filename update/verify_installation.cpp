#include "update/verify_installation.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/path_equality.h"
#include "update/digest_match.h"
#include "update/entry_path.h"
#include "update/manifest.h"
#include "util/md5.h"
#include "util/ordered_work.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;

constexpr auto kProgressInterval = std::chrono::milliseconds(200);

// What a file looked like before it was read; a file that looks different afterwards was being
// written meanwhile, and its digest proves nothing.
struct FileLook {
  std::uintmax_t size = 0;
  fs::file_time_type written{};
  bool operator==(const FileLook&) const = default;
};

std::optional<FileLook> Look(const fs::path& file, std::error_code& error) {
  FileLook look;
  look.size = fs::file_size(file, error);
  if (error) return std::nullopt;
  look.written = fs::last_write_time(file, error);
  if (error) return std::nullopt;
  return look;
}

// "/opt/sdk/" as "/opt/sdk", so that the folders of its files compare equal to it.
fs::path WithoutTrailingSeparator(const fs::path& folder) {
  return folder.has_filename() || !folder.has_relative_path() ? folder : folder.parent_path();
}

// One manifest entry on its way through the verification.
struct Check {
  const FileEntry* entry = nullptr;
  fs::path place;  // empty for a manifest fault
  FileLook before;
  FileFinding finding;
  bool behindLink = false;
};

class Verification {
 public:
  Verification(const fs::path& root, const VerifyListener& listener)
      : root_(WithoutTrailingSeparator(root.lexically_normal())), listener_(listener) {}

  VerifyOutcome Run(unsigned threads) {
    std::vector<FileEntry> entries;
    if (const ResultCode r = ReadInstalledEntries(root_, entries, outcome_.failText);
        r != ResultOk) {
      outcome_.result = r;
      return std::move(outcome_);
    }
    checks_.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) Place(entries[i], checks_[i]);
    HashQueued(threads);
    for (Check& check : checks_) Report(check);
    FindStrays();
    return std::move(outcome_);
  }

 private:
  // Decides what can be decided without reading the file, and queues the rest.
  void Place(const FileEntry& entry, Check& check) {
    check.entry = &entry;
    const std::optional<fs::path> place = ComposeEntryPath(root_, entry.path, entry.name);
    if (!place) {
      check.finding = {FileVerdict::ManifestFault,
                       entry.path.empty() ? entry.name : entry.path + "/" + entry.name,
                       {},
                       true};
      return;
    }
    check.place = *place;
    check.finding.file = place->lexically_relative(root_).generic_string();
    named_.insert(platform::PathKey(*place));
    std::error_code error;
    if (LinkOnTheWay(*place)) {
      check.finding.verdict = FileVerdict::Symlink;
      check.behindLink = true;
      return;
    }
    const fs::file_status status = fs::symlink_status(*place, error);
    if (status.type() == fs::file_type::not_found) {
      check.finding.verdict = FileVerdict::Missing;
    } else if (error) {
      Unreadable(check.finding, error);
    } else if (fs::is_symlink(status)) {
      check.finding.verdict = FileVerdict::Symlink;
    } else if (!fs::is_regular_file(status)) {
      Unreadable(check.finding,
                 std::make_error_code(fs::is_directory(status) ? std::errc::is_a_directory
                                                               : std::errc::invalid_argument));
    } else if (const std::optional<FileLook> look = Look(*place, error)) {
      check.before = *look;
      queue_.push_back(&check);
      progress_.bytesTotal += look->size;
    } else {
      Unreadable(check.finding, error);
    }
  }

  // True when a folder between the installation folder and `place` is a symbolic link: the file
  // would be read from somewhere else.
  bool LinkOnTheWay(const fs::path& place) {
    const fs::path folder = place.parent_path();
    if (const auto known = folderHasLink_.find(folder.native()); known != folderHasLink_.end()) {
      return known->second;
    }
    bool link = false;
    if (folder.native().size() > root_.native().size()) {
      std::error_code ignored;
      link = LinkOnTheWay(folder) || fs::is_symlink(fs::symlink_status(folder, ignored));
    }
    folderHasLink_.emplace(folder.native(), link);
    return link;
  }

  static void Unreadable(FileFinding& finding, const std::error_code& error) {
    finding.verdict = FileVerdict::Unreadable;
    finding.reason = error.message();
  }

  void HashOne(Check& check) {
    std::error_code error;
    const std::string digest = FileMd5Hex(check.place, error);
    if (error) {
      Unreadable(check.finding, error);
    } else {
      const std::optional<FileLook> after = Look(check.place, error);
      const bool steady = after && *after == check.before;
      check.finding.verdict = steady && DigestMatches(digest, check.entry->hash)
                                  ? FileVerdict::Ok
                                  : FileVerdict::Changed;
    }
    bytesDone_ += check.before.size;
    if (filesDone_.fetch_add(1) + 1 == queue_.size()) {
      const std::lock_guard lock(mutex_);
      finished_.notify_one();
    }
  }

  // The queued files, largest first so that no thread is left with a big one at the end, taken
  // one at a time by each of the threads.
  void HashQueued(unsigned threads) {
    std::sort(queue_.begin(), queue_.end(),
              [](const Check* a, const Check* b) { return a->before.size > b->before.size; });
    // Every entry counts, also those decided without reading (missing, links, manifest faults),
    // so that the count at the end matches the summary.
    progress_.filesTotal = checks_.size();
    decided_ = checks_.size() - queue_.size();
    if (threads == 0) threads = FileWorkThreads();
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, queue_.size()));
    std::vector<std::jthread> pool;
    for (unsigned t = 0; t < threads; ++t) {
      pool.emplace_back([this] {
        for (std::size_t next; (next = nextJob_.fetch_add(1)) < queue_.size();) {
          HashOne(*queue_[next]);
        }
      });
    }
    std::unique_lock lock(mutex_);
    while (!finished_.wait_for(lock, kProgressInterval,
                               [this] { return filesDone_.load() == queue_.size(); })) {
      ShowProgress();
    }
    lock.unlock();
    pool.clear();
    ShowProgress();
  }

  void ShowProgress() {
    progress_.filesDone = decided_ + filesDone_.load();
    progress_.bytesDone = bytesDone_.load();
    if (listener_.progress) listener_.progress(progress_);
  }

  void Report(Check& check) {
    FileFinding& finding = check.finding;
    finding.damage = finding.verdict != FileVerdict::Ok;
    if (finding.damage && check.behindLink) {
      outcome_.behindLinks.push_back(finding.file);
    } else if (finding.damage && !check.place.empty()) {
      outcome_.damaged.push_back(check.place);
    }
    if (finding.verdict == FileVerdict::Ok || finding.verdict == FileVerdict::Changed) {
      outcome_.bytes += check.before.size;
    }
    Count(finding);
  }

  void Count(const FileFinding& finding) {
    ++outcome_.counts[static_cast<std::size_t>(finding.verdict)];
    if (finding.damage) ++outcome_.damage;
    if (listener_.finding) listener_.finding(finding);
  }

  // Everything under the folder that no entry names: files as extra, links as links. Neither
  // counts against the installation, and a link to a folder is not entered. A folder that cannot
  // be read is named as unreadable, and the walk goes on with the rest.
  void FindStrays() {
    std::vector<fs::path> folders{root_};
    while (!folders.empty()) {
      const fs::path folder = std::move(folders.back());
      folders.pop_back();
      std::error_code error;
      fs::directory_iterator walk(folder, error);
      for (; !error && walk != fs::directory_iterator(); walk.increment(error)) {
        const fs::path& item = walk->path();
        std::error_code ignored;
        if (walk->is_directory(ignored) && !walk->is_symlink(ignored)) folders.push_back(item);
        if (named_.contains(platform::PathKey(item))) continue;
        const std::string file = item.lexically_relative(root_).generic_string();
        if (walk->is_symlink(ignored)) {
          Count({FileVerdict::Symlink, file, {}, false});
        } else if (walk->is_regular_file(ignored) && file != kManifestFileName) {
          Count({FileVerdict::Extra, file, {}, false});
        }
      }
      if (error && error != std::errc::no_such_file_or_directory) {
        FileFinding finding{
            FileVerdict::Unreadable, folder.lexically_relative(root_).generic_string(), {}, true};
        Unreadable(finding, error);
        Count(finding);
      }
    }
  }

  const fs::path root_;
  const VerifyListener& listener_;
  VerifyOutcome outcome_;
  std::vector<Check> checks_;
  std::vector<Check*> queue_;
  std::unordered_set<std::string> named_;
  std::unordered_map<std::filesystem::path::string_type, bool> folderHasLink_;
  ProgressCount progress_;
  std::size_t decided_ = 0;  // entries whose verdict needed no reading
  std::atomic<std::size_t> nextJob_{0};
  std::atomic<std::size_t> filesDone_{0};
  std::atomic<std::uint64_t> bytesDone_{0};
  std::mutex mutex_;
  std::condition_variable finished_;
};

}  // namespace

const char* VerdictName(FileVerdict verdict) {
  constexpr const char* kNames[kVerdictCount] = {
      "ok", "missing", "changed", "unreadable", "symlink", "manifest_fault", "extra"};
  return kNames[static_cast<std::size_t>(verdict)];
}

VerifyOutcome VerifyInstallation(const fs::path& installFolder, const VerifyListener& listener,
                                 unsigned threads) {
  return Verification(installFolder, listener).Run(threads);
}

}  // namespace devbench
