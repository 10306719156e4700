#include "update/partial_download.h"

#include <cerrno>
#include <map>
#include <optional>
#include <utility>

#include "platform/installed_file.h"
#include "platform/path_equality.h"
#include "update/digest_match.h"
#include "util/ascii_case.h"
#include "util/md5.h"

#include "platform/file_stream.h"

namespace devbench {
namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

constexpr std::string_view kPartSuffix = ".part";
constexpr std::size_t kDigestLength = 32;

// The target's file name and the digest when `name` is "<name>.<digest>.part".
std::optional<std::pair<std::string, std::string>> SplitPartName(const std::string& name) {
  constexpr std::size_t kTail = 1 + kDigestLength + kPartSuffix.size();
  if (name.size() <= kTail || !name.ends_with(kPartSuffix) || name[name.size() - kTail] != '.') {
    return std::nullopt;
  }
  std::string digest = name.substr(name.size() - kTail + 1, kDigestLength);
  if (!IsDigestText(digest)) return std::nullopt;
  return std::pair{name.substr(0, name.size() - kTail), std::move(digest)};
}

// The part file as a stream without a buffer of its own: the transfer hands it blocks larger
// than that buffer, each of which then takes one write, and the stream never looks at the file
// to size a buffer.
std::FILE* OpenPart(const std::filesystem::path& part, const char* mode) {
  std::FILE* file = platform::OpenFileStream(part, mode);
  if (file) std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

}  // namespace

std::optional<std::filesystem::path> CompletedCopy(const std::filesystem::path& target,
                                                   std::string_view digest) {
  for (const std::filesystem::path& file : {target, PartialDownload(target, digest).PartPath()}) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec) && DigestMatches(FileMd5Hex(file), digest)) {
      return file;
    }
  }
  return std::nullopt;
}

bool DownloadFolderListing::MayHold(const std::filesystem::path& file) const {
  return !folders_.contains(platform::PathKey(file.parent_path())) ||
         files_.contains(platform::PathKey(file));
}

void DownloadFolderListing::AddFolder(const std::filesystem::path& folder) {
  folders_.insert(platform::PathKey(folder));
}

void DownloadFolderListing::AddFile(const std::filesystem::path& file) {
  files_.insert(platform::PathKey(file));
}

DownloadFolderListing RemoveStaleParts(const std::vector<PartTarget>& targets) {
  // folder -> the file names to fetch there (as the file system compares them) -> digest
  std::map<std::string, std::pair<std::filesystem::path, std::map<std::string, std::string>>>
      folders;
  for (const PartTarget& part : targets) {
    auto& [folder, names] = folders[platform::PathKey(part.target.parent_path())];
    folder = part.target.parent_path();
    names[platform::PathKey(part.target.filename())] = part.digest;
  }
  DownloadFolderListing listing;
  for (const auto& [key, listed] : folders) {
    const auto& [folder, names] = listed;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    // A folder that is not there holds nothing; one that cannot be read is looked into by name.
    if (ec == std::errc::no_such_file_or_directory) listing.AddFolder(folder);
    if (ec) continue;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
      const std::filesystem::path& path = it->path();
      const auto split = SplitPartName(path.filename().string());
      const auto wanted = split ? names.find(platform::PathKey(split->first)) : names.end();
      std::error_code other;
      const bool stale = wanted != names.end() &&
                         !EqualsIgnoringCase(wanted->second, split->second) &&
                         it->is_regular_file(other);
      if (!stale || !std::filesystem::remove(path, other)) listing.AddFile(path);
    }
    // Listed to its end: what it did not show is not there.
    if (!ec) listing.AddFolder(folder);
  }
  return listing;
}

PartialDownload::PartialDownload(std::filesystem::path target, std::string_view digest)
    : target_(std::move(target)), resumable_(IsDigestText(digest)) {
  part_ = target_;
  part_ += resumable_ ? "." + std::string(digest) + ".part" : std::string(".part");
}

std::error_code PartialDownload::Open(bool resume) {
  file_.reset();
  StartedEmpty(false);
  resumed_ = resumeRefused_ = storing_ = false;
  writeError_.clear();
  existing_ = 0;
  const bool keep = resume && resumable_;
  file_.reset(OpenPart(part_, keep ? "ab" : "wb"));
  if (!file_) return LastError();
  if (keep) {
    const std::optional<std::uint64_t> size = platform::StreamFileSize(file_.get());
    existing_ = size ? static_cast<std::int64_t>(*size) : 0;
  }
  StartedEmpty(existing_ == 0);
  return {};
}

WriteFunction PartialDownload::Attach(HttpRequest& request) {
  if (existing_ > 0) request.resumeFrom = existing_;
  request.beforeBody = [this, check = std::move(request.beforeBody)](const ResponseStart& start) {
    return StartBody(start, check);
  };
  return [this](const char* data, std::size_t size) { return Store(data, size); };
}

bool PartialDownload::StartBody(const ResponseStart& start, const BodyStartFunction& check) {
  if (start.status == 206) {
    if (existing_ == 0 || start.rangeStart != existing_) {
      resumeRefused_ = existing_ > 0;
      return false;
    }
    resumed_ = true;
  } else if (start.status == 200) {
    // The server sent the whole file after all: it replaces whatever was there, once the caller
    // has agreed to take it (a refusal keeps the earlier bytes).
    if (check && !check(start)) return false;
    if (existing_ > 0) {
      // Closed and opened again for writing, the file starts empty.
      file_.reset();
      file_.reset(OpenPart(part_, "wb"));
      if (!file_) {
        writeError_ = LastError();
        return false;
      }
      StartedEmpty(true);
    }
  } else {
    // An error page is no part of the file: it is read to its end and dropped, and the status
    // decides the transfer.
    resumeRefused_ = start.status == 416 && existing_ > 0;
    return true;
  }
  storing_ = true;
  return start.status == 200 || !check || check(start);
}

bool PartialDownload::Store(const char* data, std::size_t size) {
  if (!storing_) return true;
  if (std::fwrite(data, 1, size, file_.get()) != size) {
    writeError_ = LastError();
    return false;
  }
  if (writtenWhole_) written_.Update(data, size);
  return true;
}

void PartialDownload::StartedEmpty(bool empty) {
  written_ = Md5();
  writtenWhole_ = empty;
}

std::optional<std::string> PartialDownload::WrittenDigest() const {
  if (!writtenWhole_ || file_ || writeError_) return std::nullopt;
  Md5 digest = written_;
  return DigestHex(digest.Final());
}

std::string PartialDownload::Digest() const {
  std::optional<std::string> written = WrittenDigest();
  return written ? std::move(*written) : FileMd5Hex(part_);
}

std::error_code PartialDownload::Close() {
  if (!file_) return {};
  // A full disk may only show when the buffered tail is written out. Once it is, the disk may
  // start on the file while the others are still on their way.
  const bool flushed = std::fflush(file_.get()) == 0;
  if (!flushed && !writeError_) writeError_ = LastError();
  if (flushed) platform::StartWritingOut(file_.get());
  const bool closed = std::fclose(file_.release()) == 0;
  if (!closed && !writeError_) writeError_ = LastError();
  return writeError_;
}

std::error_code PartialDownload::Commit() const { return platform::MoveOver(part_, target_); }

}  // namespace devbench
