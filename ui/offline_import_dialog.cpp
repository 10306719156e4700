/*
 * Runs the installation of an offline package. OnStart confirms overwriting an existing SDK, finds
 * an install folder, validates both, then creates an OfflineImportTask and runs RunOfflineImport
 * on the UpdateWorker with an environment built from the dialog's store, account and frame. The
 * worker's messages come back through OnMessage: step lines go through the pacer to the importing
 * tip, and TaskFinished picks the done or failed page and frees the task. While task_ exists,
 * Start is ignored, reject returns without closing and the close button is disabled.
 */
#include "ui/offline_import_dialog.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <optional>

#include "core/translator.h"
#include "offline/offline_import_task.h"
#include "platform/path_text.h"
#include "platform/single_instance.h"
#include "ui/click_dispatch.h"
#include "ui/default_button.h"
#include "ui/message_box.h"
#include "ui/modal_dialog.h"
#include "ui/qt_text.h"
#include "ui/tool_icons.h"
#include "ui/translate_layout.h"
#include "ui/window_frame.h"
#include "ui_XML_IMPORT_OFFLINE_PACKAGE.h"
#include "update/update_environment.h"

namespace devbench {

namespace {

// Indexes of tab_main's pages; kCancelled is the code reject passes to done.
constexpr int kPageStart = 0;
constexpr int kPageImporting = 1;
constexpr int kPageDone = 2;
constexpr int kPageFailed = 3;
constexpr int kCancelled = 2;

std::string PickWithDesktopDialog(QWidget* owner, const std::string& title) {
  // Default FilePicker: zip files as the first filter, any file as the second; a cancelled dialog
  // returns an empty string.
  return FromQ(QFileDialog::getOpenFileName(owner, ToQ(title), {}, "zip(*.zip);;*(*.*)"));
}

}  // namespace

// Falls back to the platform's single-instance release and the desktop picker; the worker's
// callback forwards each message to OnMessage, and the pacer shows the newest step line as both
// the tip's text and its tooltip.
CDlgImportOfflinePackage::CDlgImportOfflinePackage(QWidget* owner, CConfigStore& store,
                                                   const CloudAccount& account, MessageSink* frame,
                                                   std::function<void()> releaseSingleInstance,
                                                   FilePicker picker)
    : QDialog(owner),
      store_(store),
      account_(account),
      frame_(frame),
      releaseSingleInstance_(releaseSingleInstance
                                 ? std::move(releaseSingleInstance)
                                 : std::function<void()>(platform::ReleaseSingleInstanceLock)),
      picker_(picker ? std::move(picker) : FilePicker(PickWithDesktopDialog)),
      ui_(std::make_unique<Ui::XML_IMPORT_OFFLINE_PACKAGE>()),
      stepPacer_([this] {
        ui_->txt_importing_tip->setText(stepText_);
        ui_->txt_importing_tip->setToolTip(stepText_);
      }),
      worker_([this](const Message& message) { OnMessage(message); }) {
  ui_->setupUi(this);
  TranslateLayout(this);
  ApplyWindowFrame(this, ui_->frame_body, ui_->caption_title);
  ClearDefaultButtons(this);
  ui_->btn_close->setIcon(CaptionIcon(CaptionGlyph::kClose));

  ConnectClicks(this, [this](const std::string& name) { OnClick(name); });
  ui_->tab_main->setCurrentIndex(kPageStart);
  ui_->edit_file_path->setFocus();
}

CDlgImportOfflinePackage::~CDlgImportOfflinePackage() = default;

void CDlgImportOfflinePackage::reject() {
  // Escape and the window's close while installing: the import finishes first.
  if (task_) return;
  done(kCancelled);
}

void CDlgImportOfflinePackage::OnClick(const std::string& name) {
  // Retry reruns OnStart, and the four close buttons go to reject, which ignores them while an
  // import runs.
  static constexpr std::array<ClickRoute<CDlgImportOfflinePackage>, 7> kRoutes = {{
      {"btn_start_import", &CDlgImportOfflinePackage::OnStart},
      {"btn_retry", &CDlgImportOfflinePackage::OnStart},
      {"btn_zip_browser", &CDlgImportOfflinePackage::OnBrowse},
      {"btn_cancel", &CDlgImportOfflinePackage::reject},
      {"btn_cancel_done", &CDlgImportOfflinePackage::reject},
      {"btn_cancel_failed", &CDlgImportOfflinePackage::reject},
      {"btn_close", &CDlgImportOfflinePackage::reject},
  }};
  DispatchClick(this, name, std::span<const ClickRoute<CDlgImportOfflinePackage>>(kRoutes));
}

void CDlgImportOfflinePackage::OnStart() {
  // An import already running ignores further Start and Retry clicks.
  if (task_) return;
  // A recorded SDK version means an installation exists; any answer but OK stops before the inputs
  // are even read.
  if (!store_.Values().sdk_version.empty() &&
      ShowMessage(this, Tr("检测到当前已安装SDK,是否覆盖安装？"), Tr("提示"),
                  MessageButtons::kOkCancel) != kMessageOk) {
    return;
  }
  const std::filesystem::path package = platform::PathFromUtf8(FromQ(ui_->edit_file_path->text()));
  ui_->txt_tip->clear();
  std::string installFolder;
  // A machine that never had an installation has no folder yet: ask for one as an update does,
  // once the package itself is fine. Cancelled, the folder stays empty and the tip says so.
  if (!CheckImportPackage(package) && store_.GetInstallPath(installFolder) != ResultOk) {
    // Cleared so that any failure of GetInstallPath leaves an empty folder for CheckImportInput to
    // report.
    installFolder.clear();
  }
  // The problem is translated into the tip and the dialog stays on its page, with inputs still
  // enabled.
  if (const std::optional<std::string> problem = CheckImportInput(package, installFolder)) {
    ui_->txt_tip->setText(ToQ(Tr(*problem)));
    return;
  }
  ui_->txt_importing_tip->setText(ToQ(Tr("正在安装...")));
  ui_->tab_main->setCurrentIndex(kPageImporting);
  SetInputsEnabled(false);
  // The dialog owns the task; the worker gets a raw pointer, which stays valid until TaskFinished
  // resets task_.
  task_ = std::make_unique<OfflineImportTask>(package, installFolder);
  worker_.Start([this, task = task_.get()] {
    // Built on the worker thread; worker_ goes in as the sink whose messages come back to
    // OnMessage.
    const UpdateEnvironment env{store_,
                                account_,
                                worker_,
                                frame_,
                                nullptr,
                                DefaultDownloadFolder(),
                                DefaultUpdateCookieFile(),
                                releaseSingleInstance_};
    RunOfflineImport(env, *task);
  });
}

void CDlgImportOfflinePackage::OnBrowse() {
  // An empty answer is a cancelled picker and keeps the path already typed.
  const std::string file = picker_(this, Tr("导入离线安装包"));
  if (!file.empty()) ui_->edit_file_path->setText(ToQ(file));
}

void CDlgImportOfflinePackage::OnMessage(const Message& message) {
  if (message.id == MessageId::StepText) {
    stepText_ = ToQ(message.text);
    stepPacer_.Changed();
    return;
  }
  if (message.id != MessageId::TaskFinished) return;
  stepPacer_.Flush();
  if (message.result == ResultOk) {
    ui_->tab_main->setCurrentIndex(kPageDone);
  } else {
    // The reason is shown as both the text and the tooltip.
    ui_->txt_import_fail_reasion->setText(ToQ(message.text));
    ui_->txt_import_fail_reasion->setToolTip(ToQ(message.text));
    ui_->tab_main->setCurrentIndex(kPageFailed);
  }
  // The worker is waiting inside this message: it only reads the task's fields before it sent
  // it, so the task may go now.
  task_.reset();
  SetInputsEnabled(true);
}

void CDlgImportOfflinePackage::SetInputsEnabled(bool enabled) {
  // btn_close is disabled along with the inputs, matching reject's refusal while task_ exists.
  ui_->btn_close->setEnabled(enabled);
  ui_->edit_file_path->setEnabled(enabled);
  ui_->btn_zip_browser->setEnabled(enabled);
}

void RunOfflineImportDialog(QWidget* owner, CConfigStore& store, const CloudAccount& account,
                            MessageSink* frame, std::function<void()> releaseSingleInstance) {
  ModalDialog<CDlgImportOfflinePackage> dialog(owner, store, account, frame,
                                               std::move(releaseSingleInstance));
  dialog.Exec();
}

}  // namespace devbench
