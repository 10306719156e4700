#include "app/dialog_actions.h"

#include "ui/login_dialog.h"

namespace devbench {

std::optional<DeveloperIdentity> CDialogActions::RunLoginDialog(QWidget* owner) {
  return devbench::RunLoginDialog(owner, account_, "");
}

void CDialogActions::RunSettingsDialog(QWidget* owner) {
  devbench::RunSettingsDialog(owner, account_.Store(), settingsHooks_);
}

}  // namespace devbench
