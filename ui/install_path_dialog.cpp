/*
 * Works out where the SDK goes and asks the user to confirm it. The edit starts with the proposal
 * under the program-files folder. The picker only chooses a parent, which InstallFolderBelow turns
 * into the SDK folder below it. OK creates the folder's parents and ends with 1 only when the
 * folder exists afterwards, so RunInstallPathDialog returns a folder that was present at that
 * moment. Cancel, close and Escape end with 2.
 */
#include "ui/install_path_dialog.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <filesystem>
#include <system_error>

#include "platform/folders.h"
#include "platform/path_text.h"
#include "ui/click_dispatch.h"
#include "ui/default_button.h"
#include "ui/modal_dialog.h"
#include "ui/qt_text.h"
#include "ui/tool_icons.h"
#include "ui/translate_layout.h"
#include "ui/window_frame.h"
#include "ui_XML_SET_INSTALL_PATH.h"
#include "util/folders.h"

namespace devbench {

namespace {

constexpr char kSdkFolder[] = "tarnvale/sdk/";

std::string PickWithDesktopDialog(QWidget* owner, const std::string& title) {
  return FromQ(QFileDialog::getExistingDirectory(owner, ToQ(title)));
}

}  // namespace

std::string InstallFolderBelow(const std::string& parent) {
  std::string folder = parent;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty() || folder.back() != '/') folder += '/';
  folder += kSdkFolder;
  // lexically_normal keeps the trailing separator and resolves "." and "..".
  return platform::PathToUtf8(platform::PathFromUtf8(folder).lexically_normal());
}

std::string ProposedInstallFolder() {
  return InstallFolderBelow(platform::PathToUtf8(platform::ProgramFilesFolder()));
}

CDlgSetInstallPath::CDlgSetInstallPath(QWidget* owner, FolderPicker picker)
    : QDialog(owner),
      ui_(std::make_unique<Ui::XML_SET_INSTALL_PATH>()),
      picker_(picker ? std::move(picker) : FolderPicker(PickWithDesktopDialog)) {
  ui_->setupUi(this);
  TranslateLayout(this);
  ApplyWindowFrame(this, ui_->frame_body, ui_->caption_title);
  ClearDefaultButtons(this);
  ui_->btn_close->setIcon(CaptionIcon(CaptionGlyph::kClose));

  ConnectClicks(this, [this](const std::string& name) { OnClick(name); });
  // Return in the edit clicks OK, so it goes through the same checks as a mouse click.
  connect(ui_->edit_path, &QLineEdit::returnPressed, ui_->btn_ok, &QPushButton::click);
  ui_->edit_path->setText(ToQ(ProposedInstallFolder()));
  ui_->edit_path->setFocus();
}

CDlgSetInstallPath::~CDlgSetInstallPath() = default;

std::string CDlgSetInstallPath::Folder() const { return FromQ(ui_->edit_path->text()); }

void CDlgSetInstallPath::reject() { done(2); }

void CDlgSetInstallPath::OnClick(const std::string& name) {
  static constexpr std::array<ClickRoute<CDlgSetInstallPath>, 4> kRoutes = {{
      {"btn_ok", &CDlgSetInstallPath::OnOk},
      {"btn_browser", &CDlgSetInstallPath::OnBrowse},
      {"btn_cancel", &CDlgSetInstallPath::reject},
      {"btn_close", &CDlgSetInstallPath::reject},
  }};
  DispatchClick(this, name, std::span<const ClickRoute<CDlgSetInstallPath>>(kRoutes));
}

void CDlgSetInstallPath::OnOk() {
  // The old tip is cleared first, so a success leaves no tip and a failure shows only its own.
  ShowTip("");
  const std::string folder = Folder();
  if (folder.empty()) {
    ShowTip("请输入安装目录");
    return;
  }
  // The result of creating the parents is not checked; is_directory decides, and its error_code
  // overload keeps a failed check from throwing.
  CreateParentFolders(folder);
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    // Another parent folder can still be picked.
    ShowTip("选择的目录不存在");
    return;
  }
  done(1);
}

void CDlgSetInstallPath::OnBrowse() {
  const std::string parent = picker_(this, Tr("请选择安装目录"));
  if (!parent.empty()) ui_->edit_path->setText(ToQ(InstallFolderBelow(parent)));
}

void CDlgSetInstallPath::ShowTip(const char* source) {
  // An empty source clears the label instead of going through Tr.
  ui_->txt_tip->setText(*source == '\0' ? QString() : ToQ(Tr(source)));
}

std::optional<std::string> RunInstallPathDialog(QWidget* owner) {
  ModalDialog<CDlgSetInstallPath> dialog(owner);
  // Only end code 1 yields a folder. Folder is read after Exec, so it is the text that OK checked.
  if (dialog.Exec() != 1) return std::nullopt;
  return dialog->Folder();
}

}  // namespace devbench
