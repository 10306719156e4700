#pragma once

#include <filesystem>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "update/update_context.h"
#include "util/folders.h"
#include "util/ordered_work.h"

namespace devbench {

// A file the copy step places: its verified file (tempPath) goes to its installPath.
struct StagedCopyJob {
  const FileEntry* entry = nullptr;
  // An installed file is replaced: the copy takes its permissions.
  bool replacing = false;
};

// The copies a copy step places, written beside their installed names (StageInstalledCopy) on
// worker threads while the step keeps and renames the files before them: reading, writing and
// digesting one file goes on beside another on the other processors, and the step's order, its
// progress lines and its undo stay as they were. At most a few dozen copies wait ahead of the
// file being placed. The folders of the installation a copy goes into are made as it is written:
// the download made them, but an uninstaller may have removed some.
class StagedCopies {
 public:
  explicit StagedCopies(std::vector<StagedCopyJob> jobs);
  // Stops the copying and removes the copies written but never placed.
  ~StagedCopies();
  StagedCopies(const StagedCopies&) = delete;
  StagedCopies& operator=(const StagedCopies&) = delete;

  // Waits for the copy of `entry`, one of the jobs, taken in their order, and renames it over the
  // installed name. The system's reason when it was not placed (see StageInstalledCopy); the copy
  // is gone then.
  std::error_code Place(const FileEntry& entry);

 private:
  std::error_code Stage(std::size_t index);

  std::vector<StagedCopyJob> jobs_;
  std::unordered_map<const FileEntry*, std::size_t> indexOf_;
  std::vector<bool> taken_;
  std::mutex foldersMutex_;
  FolderMaker folders_;
  // Last: its threads end before what they use goes.
  OrderedWork<std::error_code> work_;
};

}  // namespace devbench
