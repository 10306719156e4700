#include "update/staged_copies.h"

#include "platform/installed_file.h"
#include "update/install.h"

namespace devbench {
namespace {

// How many copies may wait ahead of the file being placed: enough to keep every worker busy while
// a file is kept and renamed, few enough that the copies in flight never hold much of the disk.
constexpr std::size_t kCopiesAhead = 32;

}  // namespace

StagedCopies::StagedCopies(std::vector<StagedCopyJob> jobs)
    : jobs_(std::move(jobs)),
      taken_(jobs_.size(), false),
      work_(
          jobs_.size(), [this](std::size_t i) { return Stage(i); }, kCopiesAhead) {
  for (std::size_t i = 0; i < jobs_.size(); ++i) indexOf_.emplace(jobs_[i].entry, i);
}

StagedCopies::~StagedCopies() {
  work_.Stop();
  const std::size_t started = work_.Started();
  std::error_code ignored;
  for (std::size_t i = 0; i < started; ++i) {
    if (!taken_[i])
      std::filesystem::remove(StagedInstallPath(jobs_[i].entry->installPath), ignored);
  }
}

std::error_code StagedCopies::Stage(std::size_t index) {
  const FileEntry& entry = *jobs_[index].entry;
  {
    const std::lock_guard lock(foldersMutex_);
    folders_.MakeParentOf(entry.installPath);
  }
  return StageInstalledCopy(entry.tempPath, entry.installPath, entry.hash, jobs_[index].replacing);
}

std::error_code StagedCopies::Place(const FileEntry& entry) {
  const std::size_t index = indexOf_.at(&entry);
  taken_[index] = true;
  std::error_code error = work_.Take(index);
  if (error) return error;
  const std::filesystem::path staged = StagedInstallPath(entry.installPath);
  error = platform::MoveOver(staged, entry.installPath);
  if (!error) return {};
  std::error_code ignored;
  std::filesystem::remove(staged, ignored);
  return error;
}

}  // namespace devbench
