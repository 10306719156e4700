#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "account/http_request.h"
#include "util/md5.h"

namespace devbench {

// A download into "<target>.<digest>.part" that continues where an earlier attempt at the same
// content stopped, and takes the target's name only once complete. The expected digest in the
// name keeps a partial file of another version from ever being continued into this one; a
// digest that is not 32 hexadecimal digits gives "<target>.part", which is never continued.
class PartialDownload {
 public:
  PartialDownload(std::filesystem::path target, std::string_view digest);
  // The request's callbacks point at it once attached.
  PartialDownload(const PartialDownload&) = delete;
  PartialDownload& operator=(const PartialDownload&) = delete;

  const std::filesystem::path& PartPath() const { return part_; }

  // Opens the partial file. With `resume`, the bytes an earlier attempt left are kept and the
  // request asks for the rest; otherwise the file starts empty.
  std::error_code Open(bool resume);
  // Makes `request` ask for the missing bytes and returns the writer for its body. An answer of
  // 206 continues the file, 200 starts it over, and the body of any other answer is not stored.
  // Keeps the request's own check before the body, for the answers that are stored.
  WriteFunction Attach(HttpRequest& request);
  // Closes the file; the system's reason when its tail could not be written.
  std::error_code Close();
  // Gives the complete file the target's name.
  std::error_code Commit() const;

  // The answer continued the earlier bytes; ResumedFrom() of them were there before.
  bool Resumed() const { return resumed_; }
  std::int64_t ResumedFrom() const { return resumed_ ? existing_ : 0; }
  // The server could not continue the file where it stopped (416, or a 206 elsewhere).
  bool ResumeRefused() const { return resumeRefused_; }
  // The digest of the file as this attempt wrote it, block by block, once it is closed: only when
  // the attempt wrote every byte of it (the file was not continued) and nothing failed. The file is
  // then not read again to learn it.
  std::optional<std::string> WrittenDigest() const;
  // The digest of the closed file: the written one where there is one, else read from the file.
  // Empty when it cannot be read.
  std::string Digest() const;

 private:
  bool StartBody(const ResponseStart& start, const BodyStartFunction& check);
  bool Store(const char* data, std::size_t size);
  // The file was opened (or opened again) for writing; `empty` when it holds no earlier bytes.
  void StartedEmpty(bool empty);

  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  std::filesystem::path target_;
  std::filesystem::path part_;
  bool resumable_ = false;
  std::unique_ptr<std::FILE, FileCloser> file_;
  // Of the bytes stored since the file was last started empty.
  Md5 written_;
  bool writtenWhole_ = false;
  std::int64_t existing_ = 0;  // bytes in the file when it was opened
  bool resumed_ = false;
  bool resumeRefused_ = false;
  bool storing_ = false;
  std::error_code writeError_;
};

// Where an earlier attempt left the whole content of `target` with `digest`: under the target's
// own name, or under its part name when that attempt stopped after the last byte but before the
// rename. Nothing when neither holds it.
std::optional<std::filesystem::path> CompletedCopy(const std::filesystem::path& target,
                                                   std::string_view digest);

// A file about to be fetched, with the digest of the content it is fetched for.
struct PartTarget {
  std::filesystem::path target;
  std::string digest;
};

// What the folders of a download held when they were listed: a file that was not there needs no
// name lookup to learn that no earlier attempt left a copy of it (each lookup is dear where a
// virus scanner or Wine's case rules stand behind it).
class DownloadFolderListing {
 public:
  // Whether `file` may be there: it was listed, or its folder could not be listed.
  bool MayHold(const std::filesystem::path& file) const;
  void AddFolder(const std::filesystem::path& folder);
  void AddFile(const std::filesystem::path& file);

 private:
  std::unordered_set<std::string> folders_;
  std::unordered_set<std::string> files_;
};

// Removes the part files that downloads of other contents of these targets left behind
// ("<target>.<another digest>.part"): they can never be continued and only take room. Each
// folder is listed once, however many targets it holds; what they hold afterwards is returned.
DownloadFolderListing RemoveStaleParts(const std::vector<PartTarget>& targets);

}  // namespace devbench
