#include "offline/package_archive.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "core/log.h"
#include "offline/disk_space.h"
#include "offline/package_reader.h"
#include "platform/file_stream.h"
#include "platform/installed_file.h"
#include "platform/links.h"
#include "platform/path_text.h"
#include "platform/shared_folders.h"
#include "update/entry_path.h"
#include "util/folders.h"

namespace devbench {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBlockBytes = 256 * 1024;

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

struct EntryPlan {
  std::string name;
  fs::path target;  // empty when the archive could not describe the entry
  bool folder = false;
  bool program = false;    // recorded with a run bit
  std::uint64_t size = 0;  // as the archive declares it; never more is written
};

// Where the entry goes, or false when it must not be unpacked at all.
bool PlanEntry(const fs::path& folder, bool link, EntryPlan& plan) {
  if (link) return false;
  const std::optional<UnpackTarget> target = PlanUnpackTarget(folder, plan.name);
  if (!target) return false;
  plan.target = target->path;
  plan.folder = target->folder;
  return true;
}

// The size the archive declares for the entry; 0 when it declares none, so nothing is written.
std::uint64_t DeclaredSize(zip_t* archive, zip_uint64_t index) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) return 0;
  return stat.size;
}

std::error_code SystemError() { return {errno, std::generic_category()}; }

// Copies the entry's bytes into a new file; the reason when that failed, or no error.
std::error_code CopyEntry(zip_file_t* entry, std::FILE* file, std::uint64_t declared,
                          std::vector<char>& block) {
  zip_int64_t read = 0;
  std::uint64_t written = 0;
  while ((read = zip_fread(entry, block.data(), block.size())) > 0) {
    const auto size = static_cast<std::size_t>(read);
    // The room was reckoned from the declared sizes: an entry that brings more must not eat it.
    written += size;
    if (written > declared) return std::make_error_code(std::errc::file_too_large);
    if (std::fwrite(block.data(), 1, size, file) != size) return SystemError();
  }
  // A damaged entry (its CRC is checked at the end) reads as an error.
  return read == 0 ? std::error_code() : std::make_error_code(std::errc::io_error);
}

std::error_code WriteEntry(zip_t* archive, zip_uint64_t index, const EntryPlan& plan,
                           std::vector<char>& block) {
  std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive, index, 0));
  if (!entry) return std::make_error_code(std::errc::io_error);
  std::unique_ptr<std::FILE, FileCloser> file(platform::OpenFileStream(plan.target, "wb"));
  if (!file) return SystemError();
  // The blocks are large already: written straight through, without the stream's own buffer and
  // the look at the file that sizes it.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  std::error_code error = CopyEntry(entry.get(), file.get(), plan.size, block);
  // The flush after the installation writes out the unpacked files too: begun now, it is done by
  // then.
  if (!error) platform::StartWritingOut(file.get());
  if (std::fclose(file.release()) != 0 && !error) error = SystemError();
  if (!error && plan.program) error = platform::MarkRunnable(plan.target);
  // Half a file would pass for the entry until its digest is checked; no file says it better.
  std::error_code ignored;
  if (error) fs::remove(plan.target, ignored);
  return error;
}

void UnpackEntry(zip_t* archive, zip_uint64_t index, const EntryPlan& entry,
                 std::vector<char>& block, FolderMaker& folders) {
  std::error_code ec;
  if (entry.folder) {
    fs::create_directories(entry.target, ec);
    return;
  }
  folders.MakeParentOf(entry.target);
  if (const std::error_code error = WriteEntry(archive, index, entry, block)) {
    // A folder of the archive where the file would go stays, and is no failure.
    if (fs::is_directory(entry.target, ec)) return;
    WriteLog(entry.target.string() + "解压失败!", error);
  }
}

}  // namespace

std::optional<UnpackTarget> PlanUnpackTarget(const fs::path& folder, const std::string& name) {
  std::string relative = name;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  const bool isFolder = !relative.empty() && relative.back() == '/';
  while (!relative.empty() && relative.back() == '/') relative.pop_back();
  const auto target = ComposeEntryPath(folder, "", relative);
  if (!target) return std::nullopt;
  return UnpackTarget{*target, isFolder};
}

std::error_code PrepareUnpackFolder(const fs::path& folder) {
  std::error_code error;
  if (platform::IsLink(folder)) error = platform::RemoveLink(folder);
  if (!error) error = platform::MakeSharedFolder(folder);
  return error ? error : DeleteFolderContents(folder);
}

UnpackOutcome UnpackPackage(const fs::path& archivePath, const fs::path& folder) {
  int error = 0;
  // libzip takes the name in UTF-8, on Windows too, where it opens the wide name.
  ArchiveHandle archive(zip_open(platform::PathToUtf8(archivePath).c_str(), ZIP_RDONLY, &error));
  if (!archive) return {ResultUnzipFailed, {}};
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count < 0) return {ResultUnzipFailed, {}};

  // Every name and size is judged before the first byte is written, so a refused archive leaves
  // nothing.
  std::vector<EntryPlan> plan(static_cast<std::size_t>(count));
  std::uint64_t needed = 0;
  for (zip_uint64_t index = 0; index < plan.size(); ++index) {
    // Names are taken as stored: the package's names are UTF-8 whatever the archive claims.
    const char* name = zip_get_name(archive.get(), index, ZIP_FL_ENC_RAW);
    if (name == nullptr) continue;  // the archive cannot describe it; nothing to unpack
    EntryPlan& entry = plan[index];
    entry.name = name;
    if (!PlanEntry(folder, IsLinkEntry(archive.get(), index), entry)) {
      return {ResultUnzipFailed, entry.name};
    }
    entry.program = IsProgramEntry(archive.get(), index);
    if (!entry.folder) {
      entry.size = DeclaredSize(archive.get(), index);
      // Saturates: sizes a hostile archive declares must not wrap round to a small sum.
      constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
      needed = entry.size > kMost - needed ? kMost : needed + entry.size;
    }
  }
  // Only the unpacked files need room: the build the import replaces is kept beside the
  // installation by links and renames (update/copy_journal.h), which take none on its file system.
  const std::optional<std::uint64_t> available = FreeBytes(folder);
  if (available && needed > *available) return {ResultUnzipFailed, {}, needed, *available};

  std::vector<char> block(kBlockBytes);
  FolderMaker folders;
  for (zip_uint64_t index = 0; index < plan.size(); ++index) {
    if (!plan[index].target.empty()) UnpackEntry(archive.get(), index, plan[index], block, folders);
  }
  return {};
}

}  // namespace devbench
