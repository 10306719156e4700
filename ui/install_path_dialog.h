#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Ui {
class XML_SET_INSTALL_PATH;
}

namespace devbench {

// The SDK always goes into a "tarnvale/sdk" folder below the parent the user picks: `parent`
// without its trailing separators (a root keeps its one), that folder appended, "." and ".."
// resolved. The text ends with a separator, so the whole folder counts as one to create.
std::string InstallFolderBelow(const std::string& parent);

// ProgramFilesFolder's "tarnvale/sdk/".
std::string ProposedInstallFolder();

// Asks where the SDK goes (layout XML_SET_INSTALL_PATH): the proposal or a folder below the
// parent picked with "...", created on OK. Ends with 1 once the folder exists, 2 on Cancel or
// close. It writes no configuration.
class CDlgSetInstallPath : public QDialog {
  Q_OBJECT
 public:
  // Asks for a parent folder; an empty answer means the user cancelled the picker.
  using FolderPicker = std::function<std::string(QWidget* owner, const std::string& title)>;

  // Without a picker the desktop's folder dialog is used.
  explicit CDlgSetInstallPath(QWidget* owner, FolderPicker picker = {});
  ~CDlgSetInstallPath() override;

  // The folder shown, and after end code 1 the one that was created.
  std::string Folder() const;

  void reject() override;

 private:
  void OnClick(const std::string& name);
  void OnOk();
  void OnBrowse();
  void ShowTip(const char* source);

  std::unique_ptr<Ui::XML_SET_INSTALL_PATH> ui_;
  FolderPicker picker_;
};

// Runs the dialog modally over `owner` (may be null): the folder, or nullopt when cancelled.
std::optional<std::string> RunInstallPathDialog(QWidget* owner);

}  // namespace devbench
