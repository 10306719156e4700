#pragma once

#include <filesystem>

#include "platform/file_lock.h"
#include "update/update_context.h"

namespace devbench {

// One update or offline import at a time on this machine, whichever program runs it: both fill
// the download folder and replace the installation, and two at once truncate each other's
// verified files and run the uninstaller twice. The lock is a file beside the download folder.
class UpdateLock {
 public:
  explicit UpdateLock(const std::filesystem::path& downloadFolder);

  // ResultOk while this task holds the lock; ResultFailed with the text that another update or
  // import is running when somebody else does. A lock file that cannot be made at all does not
  // stop the task: the writes that follow report their own failure.
  ResultCode RefuseIfBusy(UpdateContext& context) const;
  // True when somebody else holds the lock.
  bool Busy() const { return lock_.state() == platform::FileLock::State::Busy; }

 private:
  platform::FileLock lock_;
};

}  // namespace devbench
