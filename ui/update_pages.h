#pragma once

#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "ui/click_dispatch.h"
#include "ui/update_log.h"
#include "ui/update_worker.h"
#include "update/kept_build.h"
#include "update/repair_installation.h"
#include "update/update_environment.h"

namespace Ui {
class XML_MAINWND;
}

namespace devbench {

struct UpdateContext;

// What the update area needs from its window's owner.
struct UpdateAreaServices {
  CConfigStore* store = nullptr;          // nothing is checked without one
  const CloudAccount* account = nullptr;  // null: one on `store` is made here
  MessageSink* frame = nullptr;           // told to end the program after a self-update
  // Lets the updated program start at once; empty means platform::ReleaseSingleInstanceLock.
  std::function<void()> releaseSingleInstance;
  // Runs after a successful update, for what the window shows beyond this area (the identity,
  // the tool versions).
  std::function<void()> updated;
};

// The update area of the main window (page "page_update" of tab_right): the SDK version header,
// the six inner pages of "tab_update" and the update log. A check and an update each run on a
// worker thread that reports here; only one runs at a time, since the page that starts one is
// not on screen while one runs.
// The inner pages of tab_update, in layout order.
inline constexpr int kPageIntro = 0;
inline constexpr int kPageChecking = 1;
inline constexpr int kPageCurrent = 2;
inline constexpr int kPageCheckFailed = 3;
inline constexpr int kPageNewVersion = 4;
inline constexpr int kPageLog = 5;

class UpdatePages {
 public:
  UpdatePages(QWidget* window, Ui::XML_MAINWND& ui, UpdateAreaServices services);
  ~UpdatePages();
  UpdatePages(const UpdatePages&) = delete;
  UpdatePages& operator=(const UpdatePages&) = delete;

  // Runs a click on one of the area's buttons; false when `name` is not one of them.
  bool OnClick(const std::string& name);
  // Shows the installed SDK version, or the version choice of a first installation.
  void RefreshSdkVersionHeader();
  // Shows on the first page which build the background check was told to skip, with the way to
  // take that back; nothing while none is skipped, or the skipped one is installed.
  void RefreshSkippedBuild();
  // Verifies the installation on the log page, which then offers the repair when something is
  // damaged. Replaces a result on screen; nothing starts while a worker runs.
  void StartVerify();
  // True from the start of a check until the way back to the first page: a check or an update
  // runs, or their result is on screen.
  bool Busy() const { return context_ != nullptr; }
  // True while a check, an update, a verification, a repair or a rollback runs.
  bool Running() const { return running_; }
  // The main menu's way back to the previous build: asks, then runs the rollback on the log page
  // as an update runs. Tells the user when no build is kept; does nothing while Running.
  void StartRollback();
  // The build a rollback would go back to, if one is kept.
  std::optional<KeptBuild> KeptBuildOnDisk() const;

 private:
  static std::span<const ClickRoute<UpdatePages>> ClickRoutes();

  void StartWorker(std::function<void()> job);
  void StartCheck();
  void StartUpdate();
  void StartRepair();
  void RunRepairJob(bool allowUpdate);
  // Forgets the skipped build, so that the background check announces it again.
  void UndoSkip();
  // The log page, its end button cancelling (an update, a verification, a repair) or, for a
  // rollback, which cannot be stopped, disabled until the end.
  void BeginLog(bool rollback = false);
  // What the log page runs, in the program log's words.
  std::string JobName() const;
  void LogResult(const Message& message) const;
  void ReturnToFirstPage();
  void EndButton();

  void OnMessage(const Message& message);
  void OnCheckFinished(ResultCode result);
  void OnUpdateFinished(ResultCode result);
  void OnVerifyFinished(const Message& message);
  void OnRepairFinished(ResultCode result);
  // The service offers another build than the installed one: asks to update to it instead.
  void AskToRepairByUpdating();
  void AppendLogLine(const std::string& text, LogKind kind);
  void ShowPage(int page);
  void EnableLeftColumn(bool enabled);
  UpdateEnvironment Environment();

  QWidget* window_;
  Ui::XML_MAINWND& ui_;
  UpdateAreaServices services_;
  std::unique_ptr<CloudAccount> ownAccount_;
  CAdapterUpdateLog* log_;  // owned by the list view
  // The context of the check on screen, and of the update that follows it; released on the way
  // back to the first page.
  std::unique_ptr<UpdateContext> context_;
  // What the log page runs: an update, a verification or a repair.
  enum class Job { kUpdate, kVerify, kRepair } job_ = Job::kUpdate;
  // The verification's and the repair's state while one runs or shows its result.
  std::unique_ptr<RepairTask> repair_;
  FileProgress verifyRow_;
  // What accepting the offered update would do, written by the check's worker before it reports.
  std::string updatePreview_;
  std::atomic<bool> cancel_{false};
  bool running_ = false;      // a worker runs: from its start to its last message
  bool finished_ = true;      // the end button of the log page leads back rather than cancels
  bool rollingBack_ = false;  // the log page shows a rollback, not an update
  // Last: destroyed first, so the thread has ended before anything it uses goes.
  UpdateWorker worker_;
};

}  // namespace devbench
