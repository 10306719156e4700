/*
 * Takes a platform file lock next to the download folder, and turns another holder of it into a
 * refused task with a user text.
 */
#include "update/update_lock.h"

#include "core/log.h"
#include "core/translator.h"
#include "platform/shared_folders.h"

namespace devbench {
namespace {

std::filesystem::path LockFileBeside(const std::filesystem::path& folder) {
  // The parent is made first so the lock file can exist before the download folder does;
  // .../temp/tarnvale gives .../temp/tarnvale.lock.
  platform::MakeSharedFolder(folder.parent_path());
  std::filesystem::path file = folder;
  file += ".lock";
  return file;
}

}  // namespace

UpdateLock::UpdateLock(const std::filesystem::path& downloadFolder)
    : lock_(LockFileBeside(downloadFolder)) {}

ResultCode UpdateLock::RefuseIfBusy(UpdateContext& context) const {
  if (!Busy()) return ResultOk;
  WriteLog("另一个更新或导入正在进行");
  context.updateFailText = Tr("另一个更新或导入正在进行，请稍后再试");
  return ResultFailed;
}

}  // namespace devbench
