#include "app/startup.h"

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "app/diagnostic_hooks.h"
#include "app/hand_over.h"
#include "app/main_frame_work.h"
#include "config/config_store.h"
#include "core/command_line.h"
#include "core/crash_guard.h"
#include "core/log.h"
#include "core/shared_folders.h"
#include "core/translator.h"
#include "platform/console_text.h"
#include "platform/display.h"
#include "platform/folders.h"
#include "platform/privileges.h"
#include "platform/single_instance.h"
#include "ui/look.h"
#include "ui/message_box.h"
#include "update/copy_journal.h"

namespace devbench {
namespace {

// How long the lock may stay held by a process that is ending, and how often we look again.
constexpr std::chrono::milliseconds kRestartGrace{500};
constexpr std::chrono::milliseconds kLockRetry{20};

// The one message an elevated instance must still accept from ordinary processes: the copy-data
// of a second start asking it to show its window. Nothing is dropped on its windows, so dropped
// files (and WM_COPYGLOBALDATA, which carries them) stay filtered.
constexpr unsigned kCopyData = 0x004A;

void ShowStartNotice(StartNotice notice) {
  if (notice == StartNotice::Updated) {
    ShowMessage(nullptr, Tr("SDK更新成功！"), Tr("提示"), MessageButtons::kOk);
  } else if (notice == StartNotice::Imported) {
    ShowMessage(nullptr, Tr("离线安装包导入成功！"), Tr("提示"), MessageButtons::kOk);
  }
}

// Waits a moment for a lock that a program restarting itself (a new language, an elevated
// restart) may still hold while it ends.
platform::InstanceLock WaitForEndingInstance() {
  const auto deadline = std::chrono::steady_clock::now() + kRestartGrace;
  for (;;) {
    std::this_thread::sleep_for(kLockRetry);
    const platform::InstanceLock lock =
        platform::AcquireSingleInstanceLock(platform::SingleInstanceLockFile());
    if (lock != platform::InstanceLock::HeldElsewhere ||
        std::chrono::steady_clock::now() >= deadline) {
      return lock;
    }
  }
}

// True when this process is to run as the first instance. A running instance answers on its
// socket at once, so a second start hands over without waiting; only when nobody answers may the
// holder be ending, and the lock is waited for. An ending instance never answers: it stops
// listening before it lets go of the lock.
bool BecomeFirstInstance() {
  if (platform::AcquireSingleInstanceLock(platform::SingleInstanceLockFile()) !=
      platform::InstanceLock::HeldElsewhere) {
    return true;
  }
  if (AskRunningInstanceToShow()) return false;
  if (WaitForEndingInstance() != platform::InstanceLock::HeldElsewhere) return true;
  // Still held: the running instance may have been starting and listens by now; if nobody
  // listens still, we end silently.
  AskRunningInstanceToShow();
  return false;
}

// The program's own folder, whatever folder started it: on Windows the working folder is one of
// the places a library is looked for, and the one we were started in may be anybody's. The
// programs we start are each given their own.
void EnterProgramFolder() {
  std::error_code ignored;
  std::filesystem::current_path(platform::ExecutablePath().parent_path(), ignored);
}

// With administrator rights a shared folder others could have made or changed is not used at
// all, the log included: the user is told which and what to do, in the language config.ini
// chooses, and the program ends.
int RefuseSharedFolder(const std::filesystem::path& folder, const char* programPath) {
  if (!platform::DisplayNamed()) {
    platform::WriteStandardText(platform::StandardStream::kError,
                                "devbench: " + RefusedSharedFolderText(folder) + "\n");
    return 1;
  }
  int qtArgc = 1;
  char* qtArgv[] = {const_cast<char*>(programPath), nullptr};
  QApplication application(qtArgc, qtArgv);
  ApplyProgramFont();
  InstallTranslator(CConfigStore::StoredLanguage(CConfigStore::DefaultConfigFile()));
  ShowMessage(nullptr, RefusedSharedFolderText(folder), Tr("提示"), MessageButtons::kOk);
  return 1;
}

}  // namespace

int RunNormalStart(const std::vector<std::string>& words, const char* programPath) {
  platform::AllowWindowMessage(kCopyData, true);
  if (const std::optional<std::filesystem::path> refused = GuardSharedFolders()) {
    return RefuseSharedFolder(*refused, programPath);
  }
  const CCrashGuard crashGuard;
  InitLog();
  WriteLog(std::string(96, '*'));
  WriteLog(platform::DescribeSetup(platform::ResolveSetup()));

  if (!BecomeFirstInstance()) return 0;
  // Qt would abort, and the crash guard report it, when no display is named: say why and end.
  if (!platform::DisplayNamed()) {
    WriteLog("没有可显示窗口的显示器：DISPLAY和WAYLAND_DISPLAY均未设置");
    platform::WriteStandardText(
        platform::StandardStream::kError,
        "devbench: no display to show windows on: neither DISPLAY nor WAYLAND_DISPLAY is set\n");
    return 1;
  }

  // Qt sees only the program name: the command line carries our switches and nothing for Qt.
  int qtArgc = 1;
  char* qtArgv[] = {const_cast<char*>(programPath), nullptr};
  QApplication application(qtArgc, qtArgv);
  // The tray keeps the program alive with every window closed.
  QApplication::setQuitOnLastWindowClosed(false);
  ApplyProgramFont();
  EnterProgramFolder();
  InstallTranslator(CConfigStore::Instance().Values().language_index);
  // An update, import or rollback that was killed half-way is undone before the installation is
  // shown or touched.
  RecoverInstallationAtStart(CConfigStore::Instance());

  CMainFrameWork& frame = CMainFrameWork::Instance();
  frame.Initialise();
  const StartSwitches switches = ReadStartSwitches(words);
  ShowStartNotice(switches.notice);
  if (!switches.hide) frame.ShowMainWindow();
  ArmDiagnosticHooks(frame);

  // The tray frame normally ends the process inside the loop; it returns only when something
  // outside asked the application to quit.
  const int result = QApplication::exec();
  CMainFrameWork::RunExitHandlers();
  platform::ReleaseSingleInstanceLock();
  return result;
}

}  // namespace devbench
