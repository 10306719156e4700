/*
 * Opens a zip package read-only and, in the constructor, walks its entries once. Each entry's name
 * is judged under a fixed folder by PlanUnpackTarget, and link entries are refused; only the first
 * refused name is kept. Every other non-folder entry is mapped by its relative generic path to its
 * index. Find looks up that map, and Read streams an entry in blocks checked against its declared
 * size. ReadText and Extract are both built on Read.
 */
#include "offline/package_reader.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "offline/package_archive.h"
#include "platform/file_stream.h"
#include "platform/installed_file.h"
#include "platform/path_text.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;

// These are the file-type bits of a Unix mode: 0120777 & 0170000 gives 0120000, a link, while
// 0100755 gives 0100000, a regular file.
constexpr zip_uint32_t kUnixTypeMask = 0170000;
constexpr zip_uint32_t kUnixLink = 0120000;
constexpr std::size_t kBlockBytes = 256 * 1024;

// The entries are placed below this folder only to judge their names; nothing is written there.
const fs::path kJudgingRoot = "/package";

struct EntryCloser {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::error_code SystemError() { return {errno, std::generic_category()}; }

// The Unix mode the archive recorded for the entry; nothing when it was made elsewhere.
std::optional<zip_uint32_t> RecordedUnixMode(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0 ||
      (system != ZIP_OPSYS_UNIX && system != ZIP_OPSYS_OS_X)) {
    return std::nullopt;
  }
  // Unix archivers keep st_mode in the top 16 bits, so attributes 0x81ED0000 give 0x81ED, which is
  // 0100755.
  return attributes >> 16;
}

}  // namespace

bool IsLinkEntry(zip_t* archive, zip_uint64_t index) {
  const std::optional<zip_uint32_t> mode = RecordedUnixMode(archive, index);
  return mode && (*mode & kUnixTypeMask) == kUnixLink;
}

bool IsProgramEntry(zip_t* archive, zip_uint64_t index) {
  const std::optional<zip_uint32_t> mode = RecordedUnixMode(archive, index);
  // Any of the owner, group or other execute bits makes an entry a program: 0100744 is one,
  // 0100644 is not.
  return mode && (*mode & kUnixTypeMask) != kUnixLink && (*mode & 0111) != 0;
}

PackageReader::PackageReader(const fs::path& archive) {
  int error = 0;
  // libzip takes the name in UTF-8, on Windows too, where it opens the wide name.
  archive_.reset(
      zip_open(platform::PathToUtf8(archive).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  // On failure archive_ stays null and files_ stays empty, so IsOpen reports false.
  if (!archive_) return;
  const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    // Names are taken as stored: the package's names are UTF-8 whatever the archive claims.
    const char* name = zip_get_name(archive_.get(), index, ZIP_FL_ENC_RAW);
    if (name == nullptr) continue;
    const std::optional<UnpackTarget> target = PlanUnpackTarget(kJudgingRoot, name);
    // A refused entry is left out of files_, and the walk goes on so that later entries are still
    // indexed.
    if (!target || IsLinkEntry(archive_.get(), index)) {
      if (!unsafe_) unsafe_ = name;
      continue;
    }
    if (!target->folder) {
      // A file unpacking to "/package/tool/x" is stored as "tool/x". When two entries plan the
      // same path, emplace keeps the first.
      files_.emplace(target->path.lexically_relative(kJudgingRoot).generic_string(), index);
    }
  }
}

std::optional<zip_uint64_t> PackageReader::Find(const fs::path& relative) const {
  // Normalising lets "tool/./x" find the same key as "tool/x".
  const auto found = files_.find(relative.lexically_normal().generic_string());
  if (found == files_.end()) return std::nullopt;
  return found->second;
}

std::error_code PackageReader::Read(zip_uint64_t index, const Consumer& consume) const {
  zip_stat_t stat;
  zip_stat_init(&stat);
  // The declared size is required, because it bounds what the loop below may deliver.
  if (zip_stat_index(archive_.get(), index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
    return std::make_error_code(std::errc::io_error);
  }
  std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive_.get(), index, 0));
  if (!entry) return std::make_error_code(std::errc::io_error);
  std::vector<char> block(kBlockBytes);
  std::uint64_t delivered = 0;
  zip_int64_t read = 0;
  while ((read = zip_fread(entry.get(), block.data(), block.size())) > 0) {
    const auto size = static_cast<std::size_t>(read);
    delivered += size;
    // An entry that inflates past its declared size stops here, before the extra bytes reach the
    // consumer.
    if (delivered > stat.size) return std::make_error_code(std::errc::file_too_large);
    // A consumer error ends the read and is returned unchanged.
    if (const std::error_code error = consume(block.data(), size)) return error;
  }
  // A damaged entry (its CRC is checked at the end) reads as an error.
  return read == 0 ? std::error_code() : std::make_error_code(std::errc::io_error);
}

std::optional<std::string> PackageReader::ReadText(zip_uint64_t index, std::size_t limit) const {
  std::string text;
  const std::error_code error = Read(index, [&](const char* data, std::size_t size) {
    if (text.size() + size > limit) return std::make_error_code(std::errc::file_too_large);
    text.append(data, size);
    return std::error_code();
  });
  if (error) return std::nullopt;
  return text;
}

std::error_code PackageReader::Extract(zip_uint64_t index, const fs::path& file) const {
  // The mode "wb" truncates any existing file.
  std::unique_ptr<std::FILE, FileCloser> out(platform::OpenFileStream(file, "wb"));
  if (!out) return SystemError();
  std::error_code error = Read(index, [&](const char* data, std::size_t size) {
    return std::fwrite(data, 1, size, out.get()) == size ? std::error_code() : SystemError();
  });
  // A close error is reported only when nothing failed before it. fclose flushes, so a full disk
  // may show up only here.
  if (std::fclose(out.release()) != 0 && !error) error = SystemError();
  if (!error && IsProgramEntry(archive_.get(), index)) error = platform::MarkRunnable(file);
  std::error_code ignored;
  // Any failure removes the file, including one from MarkRunnable.
  if (error) fs::remove(file, ignored);
  return error;
}

}  // namespace devbench
