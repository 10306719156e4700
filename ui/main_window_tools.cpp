// The tool pages of the main window: versions, start buttons and descriptions.
#include <QLabel>
#include <QTextEdit>
#include <system_error>

#include "core/translator.h"
#include "platform/path_text.h"
#include "ui/find_control.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"
#include "ui/rich_text.h"
#include "ui/tool_launcher.h"
#include "ui/tool_table.h"
#include "ui_XML_MAINWND.h"
#include "util/product_version_text.h"
#include "util/vq_install.h"

namespace devbench {

std::string CDlgMain::ToolBaseFolder(const ToolButton& button) const {
  // Tools of kind kVqInstallDir are found under the folder ReadVqInstallDir gives; all others
  // under the stored install path.
  return button.base == ToolBase::kVqInstallDir ? ReadVqInstallDir() : Values().install_path;
}

void CDlgMain::RefreshToolVersions() {
  const std::string installPath = Values().install_path;
  for (const ToolVersion& version : ToolVersions()) {
    if (auto* text = FindControlAs<QLabel>(this, version.control, "text")) {
      // Each version label shows the version text of its tool's file under the install path. A
      // label that is not found is skipped.
      text->setText(ToQ(GetProductVersionText(ToolPath(installPath, version.file))));
    }
  }
}

// Looked at once: a tool installed later is seen after the next start. A newcomer without an SDK
// is told why its tools are grey.
void CDlgMain::RefreshToolButtons() {
  // Passing error keeps filesystem failures from throwing: a path that cannot be read counts as
  // absent.
  std::error_code error;
  const std::filesystem::path installFolder = ToolPath(Values().install_path, "");
  const bool sdkInstalled =
      !installFolder.empty() && std::filesystem::is_directory(installFolder, error);
  for (const ToolButton& button : ToolButtons()) {
    QWidget* control = FindControl(this, button.name, "button");
    if (control == nullptr) continue;
    const std::filesystem::path needed = ToolPath(ToolBaseFolder(button), button.enabledWhen);
    // An empty path counts as absent, so its button is disabled.
    const bool present = !needed.empty() && std::filesystem::exists(needed, error);
    control->setEnabled(present);
    // The missing-SDK tooltip goes only on disabled buttons of non-kVqInstallDir tools while the
    // install folder is missing. Every other button's tooltip is cleared.
    const bool missingSdk = !present && !sdkInstalled && button.base != ToolBase::kVqInstallDir;
    control->setToolTip(missingSdk ? ToQ(Tr("SDK未安装，请先检测更新或导入离线包")) : QString());
  }
}

void CDlgMain::StartTool(const ToolButton& button) {
  const std::filesystem::path target = ToolPath(ToolBaseFolder(button), button.target);
  // An empty path starts nothing.
  if (target.empty()) return;
  switch (button.method) {
    case StartMethod::kProgram:
      if (Launcher().StartProgram(target, std::string(button.params)) ==
          platform::ToolStart::kNeedsWine) {
        ShowMessage(this, Tr("该工具是Windows程序，需要先安装Wine才能运行"), Tr("提示"),
                    MessageButtons::kOk);
      }
      break;
    case StartMethod::kOpen:
      Launcher().Open(platform::PathToUtf8(target));
      break;
    case StartMethod::kFileManager:
      Launcher().ShowFolder(target);
      break;
  }
}

// The layout holds the Simplified Chinese documents; other languages swap them.
void CDlgMain::ApplyDescriptionLanguage() {
  const int language = Values().language_index;
  // Only language indexes 1 and 2 load their own documents; any other keeps the layout's.
  if (language != 1 && language != 2) return;
  for (const ToolDescription& description : ToolDescriptions()) {
    if (auto* control = FindControlAs<QTextEdit>(this, description.control, "richedit")) {
      LoadRichText(control, DescriptionName(description.topic, language));
    }
  }
}

}  // namespace devbench
