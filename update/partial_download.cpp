#include "update/partial_download.h"

#include <cerrno>

#include "platform/file_stream.h"

namespace devbench {
namespace {

bool IsDigestText(std::string_view digest) {
  if (digest.size() != 32) return false;
  for (char c : digest) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

std::error_code LastError() { return {errno, std::generic_category()}; }

}  // namespace

PartialDownload::PartialDownload(std::filesystem::path target, std::string_view digest)
    : target_(std::move(target)), resumable_(IsDigestText(digest)) {
  part_ = target_;
  part_ += resumable_ ? "." + std::string(digest) + ".part" : std::string(".part");
}

std::error_code PartialDownload::Open(bool resume) {
  file_.reset();
  resumed_ = resumeRefused_ = storing_ = false;
  writeError_.clear();
  existing_ = 0;
  const bool keep = resume && resumable_;
  file_.reset(platform::OpenFileStream(part_, keep ? "ab" : "wb"));
  if (!file_) return LastError();
  if (keep) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(part_, ec);
    existing_ = ec ? 0 : static_cast<std::int64_t>(size);
  }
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
    // The server sent the whole file after all: it replaces whatever was there.
    if (existing_ > 0) {
      // Closed and opened again for writing, the file starts empty.
      file_.reset();
      file_.reset(platform::OpenFileStream(part_, "wb"));
      if (!file_) {
        writeError_ = LastError();
        return false;
      }
    }
  } else {
    // An error page is no part of the file: it is read to its end and dropped, and the status
    // decides the transfer.
    resumeRefused_ = start.status == 416 && existing_ > 0;
    return true;
  }
  storing_ = true;
  return !check || check(start);
}

bool PartialDownload::Store(const char* data, std::size_t size) {
  if (!storing_) return true;
  if (std::fwrite(data, 1, size, file_.get()) == size) return true;
  writeError_ = LastError();
  return false;
}

std::error_code PartialDownload::Close() {
  if (!file_) return {};
  // A full disk may only show when the buffered tail is written out.
  const bool closed = std::fclose(file_.release()) == 0;
  if (!closed && !writeError_) writeError_ = LastError();
  return writeError_;
}

std::error_code PartialDownload::Commit() const {
  std::error_code ec;
  std::filesystem::rename(part_, target_, ec);
  return ec;
}

}  // namespace devbench
