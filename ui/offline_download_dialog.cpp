/*
 * Runs the download of the offline package into a chosen file. OnStart checks the path, switches
 * to the downloading page and starts a detached thread that runs the task, with a shared Link as
 * its message sink. Link::Send queues each message onto the dialog's thread and holds the worker
 * until OnMessage has handled it or the dialog has let go, so the screen never falls behind the
 * task. TaskFinished drops the dialog's link and picks the done or failed page, while closing
 * during a download abandons the link instead. A process-wide counter of live download threads
 * lets WaitForAbandonedDownloads block until each detached thread has ended.
 */
#include "ui/offline_download_dialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/process_exit.h"
#include "core/translator.h"
#include "offline/offline_download_task.h"
#include "offline/unique_path.h"
#include "platform/path_text.h"
#include "ui/click_dispatch.h"
#include "ui/default_button.h"
#include "ui/modal_dialog.h"
#include "ui/qt_text.h"
#include "ui/tool_icons.h"
#include "ui/tool_launcher.h"
#include "ui/translate_layout.h"
#include "ui/window_frame.h"
#include "ui_XML_DOWNLOAD_OFFLINE_PACKAGE.h"

namespace devbench {

namespace {

// Indexes of tab_main's pages in the order the dialog uses them; kCancelled is the code reject
// passes to done.
constexpr int kPageStart = 0;
constexpr int kPageDownloading = 1;
constexpr int kPageDone = 2;
constexpr int kPageFailed = 3;
constexpr int kCancelled = 2;

// Default FolderPicker; a cancelled folder dialog returns an empty string, which OnBrowse ignores.
std::string PickWithDesktopDialog(QWidget* owner, const std::string& title) {
  return FromQ(QFileDialog::getExistingDirectory(owner, ToQ(title)));
}

// Downloads whose thread has not ended yet, abandoned ones included.
struct RunningDownloads {
  std::mutex lock;
  std::condition_variable ended;
  int count = 0;
};

// A function-local static, so the detached threads and WaitForAbandonedDownloads share one
// counter, created on first use.
RunningDownloads& Running() {
  static RunningDownloads running;
  return running;
}

}  // namespace

// The task and the dialog's end of its messages, shared by the dialog and the worker thread so
// that either may go first. Send hands each message to the dialog on its thread and waits until
// it was handled, or until the dialog let go of the download.
class CDlgDownloadOfflinePackage::Link : public MessageSink,
                                         public std::enable_shared_from_this<Link> {
 public:
  // The task lives inside the link, so it stays alive for as long as the worker thread holds the
  // link, even after the dialog has dropped its own.
  Link(CDlgDownloadOfflinePackage* dialog, std::filesystem::path file)
      : task(std::move(file)), dialog_(dialog) {}

  void Send(const Message& message) override {
    std::unique_lock wait(lock_);
    // Once the dialog has let go, or when ProcessExitBegun reports true, the message is dropped
    // and the worker goes on without waiting.
    if (dialog_ == nullptr || ProcessExitBegun()) return;
    // Reset under the lock before queueing, so the wait below ends only when this message has been
    // handled.
    handled_ = false;
    // The call owns the link and a copy of the message: a call still queued when the worker
    // has gone on must not point into its stack or at a link nobody else holds.
    QMetaObject::invokeMethod(
        dialog_,
        [self = shared_from_this(), message] {
          // Read under the lock: Abandon may have run on the dialog's thread after the call was
          // queued, and then the message is skipped but the worker is still woken.
          CDlgDownloadOfflinePackage* dialog = self->Dialog();
          if (dialog != nullptr) dialog->OnMessage(message);
          {
            // Set under the lock so that Send cannot check the predicate and then miss the
            // wake-up.
            const std::lock_guard guard(self->lock_);
            self->handled_ = true;
          }
          self->wake_.notify_all();
        },
        Qt::QueuedConnection);
    // The wait releases lock_, letting the queued call and Abandon take it; the predicate is
    // rechecked on every wake-up.
    wake_.wait(wait, [this] { return handled_ || dialog_ == nullptr; });
  }

  // The dialog lets go: the transfer stops soon, nothing more is shown, a waiting Send returns.
  void Abandon() {
    // A Send blocked in its wait is released by the notify below, because its predicate sees the
    // null dialog.
    task.Abandon();
    {
      const std::lock_guard guard(lock_);
      dialog_ = nullptr;
    }
    wake_.notify_all();
  }

  OfflineDownloadTask task;

 private:
  CDlgDownloadOfflinePackage* Dialog() {
    const std::lock_guard guard(lock_);
    return dialog_;
  }

  std::mutex lock_;
  std::condition_variable wake_;
  CDlgDownloadOfflinePackage* dialog_;  // null once abandoned
  bool handled_ = false;
};

// Without a picker the desktop folder dialog is used; the pacer's callback copies the newest
// progress text into the downloading tip.
CDlgDownloadOfflinePackage::CDlgDownloadOfflinePackage(QWidget* owner, CConfigStore& store,
                                                       const CloudAccount& account,
                                                       FolderPicker picker, ToolLauncher* launcher)
    : QDialog(owner),
      store_(store),
      account_(account),
      ui_(std::make_unique<Ui::XML_DOWNLOAD_OFFLINE_PACKAGE>()),
      picker_(picker ? std::move(picker) : FolderPicker(PickWithDesktopDialog)),
      launcher_(launcher != nullptr ? *launcher : DesktopToolLauncher()),
      progressPacer_([this] { ui_->tip_downloading_tip->setText(progressText_); }) {
  ui_->setupUi(this);
  TranslateLayout(this);
  ApplyWindowFrame(this, ui_->frame_body, ui_->caption_title);
  ClearDefaultButtons(this);
  ui_->btn_close->setIcon(CaptionIcon(CaptionGlyph::kClose));

  ConnectClicks(this, [this](const std::string& name) { OnClick(name); });
  connect(ui_->edit_path, &QLineEdit::returnPressed, this, [this] {
    // Enter starts only where the Start button would.
    if (ui_->tab_main->currentIndex() == kPageStart) OnStart();
  });
  // Opens on the start page with the default package path filled in and focused, so Enter can
  // start at once.
  ui_->tab_main->setCurrentIndex(kPageStart);
  ui_->edit_path->setText(ToQ(platform::PathToUtf8(DefaultPackagePath())));
  ui_->edit_path->setFocus();
}

// Abandons rather than waits: the worker thread is detached and holds its own reference to the
// link.
CDlgDownloadOfflinePackage::~CDlgDownloadOfflinePackage() { Abandon(); }

std::filesystem::path CDlgDownloadOfflinePackage::FilePath() const {
  return platform::PathFromUtf8(FromQ(ui_->edit_path->text()));
}

// Every close button is routed here; a running download is abandoned, not awaited, so the dialog
// ends at once.
void CDlgDownloadOfflinePackage::reject() {
  Abandon();
  done(kCancelled);
}

void CDlgDownloadOfflinePackage::OnClick(const std::string& name) {
  // Buttons are matched by object name; Retry reuses OnStart, and all four close buttons go to
  // reject.
  static constexpr std::array<ClickRoute<CDlgDownloadOfflinePackage>, 8> kRoutes = {{
      {"btn_start_download", &CDlgDownloadOfflinePackage::OnStart},
      {"btn_retry", &CDlgDownloadOfflinePackage::OnStart},
      {"btn_browser", &CDlgDownloadOfflinePackage::OnBrowse},
      {"btn_open_flle_dir", &CDlgDownloadOfflinePackage::OnOpenFolder},
      {"btn_cancel", &CDlgDownloadOfflinePackage::reject},
      {"btn_cancel_done", &CDlgDownloadOfflinePackage::reject},
      {"btn_cancel_failed", &CDlgDownloadOfflinePackage::reject},
      {"btn_close", &CDlgDownloadOfflinePackage::reject},
  }};
  DispatchClick(this, name, std::span<const ClickRoute<CDlgDownloadOfflinePackage>>(kRoutes));
}

void CDlgDownloadOfflinePackage::OnStart() {
  // A link means a download is still running, so a second Start or Retry does nothing.
  if (link_) return;
  const std::filesystem::path file = FilePath();
  ui_->txt_tip->clear();
  // The problem is translated into the tip and the dialog stays on its page.
  if (const std::optional<std::string> problem = CheckDownloadPath(file)) {
    ui_->txt_tip->setText(ToQ(Tr(*problem)));
    return;
  }
  // Remembered so that Open folder shows the downloaded file even if the path box is edited
  // afterwards.
  file_ = file;
  ui_->tab_main->setCurrentIndex(kPageDownloading);
  SetInputsEnabled(false);

  // The dialog and the worker each hold the link, and whichever lets go last frees it.
  auto link = std::make_shared<Link>(this, file);
  link_ = link;
  {
    // Counted before the thread exists, so WaitForAbandonedDownloads cannot see zero while a
    // download is about to start.
    const std::lock_guard guard(Running().lock);
    ++Running().count;
  }
  // The thread holds store and account by reference and may outlive the dialog; after Run returns
  // it lowers the count under the lock and wakes the waiters.
  std::thread([link, &store = store_, &account = account_] {
    link->task.Run({store, account, *link, DefaultOfflineCookieFile()});
    const std::lock_guard guard(Running().lock);
    --Running().count;
    Running().ended.notify_all();
  }).detach();
}

void CDlgDownloadOfflinePackage::OnBrowse() {
  // An empty answer is a cancelled picker; otherwise the package file name is placed inside the
  // chosen folder.
  const std::string folder = picker_(this, Tr("请选择保存路径"));
  if (!folder.empty())
    ui_->edit_path->setText(ToQ(platform::PathToUtf8(PackagePathInFolder(folder))));
}

void CDlgDownloadOfflinePackage::OnOpenFolder() { launcher_.ShowItem(file_); }

void CDlgDownloadOfflinePackage::OnMessage(const Message& message) {
  if (message.id == MessageId::StepText) {
    progressText_ = ToQ(message.text);
    progressPacer_.Changed();
    return;
  }
  // Message ids other than these two are ignored.
  if (message.id != MessageId::TaskFinished) return;
  progressPacer_.Flush();
  // With the link gone, a later close no longer abandons anything and Retry can start a new
  // download.
  link_.reset();
  if (message.result == ResultOk) {
    ui_->tab_main->setCurrentIndex(kPageDone);
  } else {
    ui_->txt_download_fail_reasion->setText(ToQ(message.text));
    ui_->tab_main->setCurrentIndex(kPageFailed);
  }
  SetInputsEnabled(true);
}

void CDlgDownloadOfflinePackage::Abandon() {
  // Nothing to do when no download runs, as after TaskFinished or in the destructor after reject.
  if (!link_) return;
  link_->Abandon();
  link_.reset();
}

void CDlgDownloadOfflinePackage::SetInputsEnabled(bool enabled) {
  ui_->cbx_sdkversion->setEnabled(enabled);
  ui_->edit_path->setEnabled(enabled);
  ui_->btn_browser->setEnabled(enabled);
}

void RunOfflineDownloadDialog(QWidget* owner, CConfigStore& store, const CloudAccount& account) {
  ModalDialog<CDlgDownloadOfflinePackage> dialog(owner, store, account);
  dialog.Exec();
}

// Blocks until every counted download thread has lowered the counter; returns at once when none is
// running.
void WaitForAbandonedDownloads() {
  std::unique_lock wait(Running().lock);
  Running().ended.wait(wait, [] { return Running().count == 0; });
}

}  // namespace devbench
