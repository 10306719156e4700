#pragma once

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>

namespace devbench {

// True when the archive records the entry as a symbolic link: archives made on Unix-like
// systems keep the file's mode in the top half of the external attributes.
bool IsLinkEntry(zip_t* archive, zip_uint64_t index);
// True when the archive records the entry with a run bit (a program).
bool IsProgramEntry(zip_t* archive, zip_uint64_t index);

// An offline package read in place, without unpacking it: its entries by the place they would be
// unpacked to, judged by the rules the import applies.
class PackageReader {
 public:
  // Opens the archive and checks its structure (ZIP_CHECKCONS).
  explicit PackageReader(const std::filesystem::path& archive);

  bool IsOpen() const { return archive_ != nullptr; }
  // The first entry the import would refuse the archive for (a name that leaves the folder or a
  // link), or nullopt.
  const std::optional<std::string>& UnsafeEntry() const { return unsafe_; }
  std::size_t FileCount() const { return files_.size(); }

  // The entry that unpacks to `relative` ("tool/devbench/setup.exe"), or nullopt.
  std::optional<zip_uint64_t> Find(const std::filesystem::path& relative) const;

  // Hands the entry's bytes to `consume` block by block; the reason when the archive could not
  // deliver them (a failed CRC, more bytes than the entry declares) or `consume` failed.
  using Consumer = std::function<std::error_code(const char* data, std::size_t size)>;
  std::error_code Read(zip_uint64_t index, const Consumer& consume) const;

  // The entry's bytes, when they are no more than `limit`.
  std::optional<std::string> ReadText(zip_uint64_t index, std::size_t limit) const;

  // Writes the entry into `file`, replacing it; a failed write leaves no half file.
  std::error_code Extract(zip_uint64_t index, const std::filesystem::path& file) const;

 private:
  struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
  };
  std::unique_ptr<zip_t, ArchiveCloser> archive_;
  std::optional<std::string> unsafe_;
  std::unordered_map<std::string, zip_uint64_t> files_;  // by the generic relative path
};

}  // namespace devbench
