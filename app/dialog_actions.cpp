/*
 * Forwards each dialog request to the free function of the same name. Each call passes the shared
 * account, its configuration store, the settings hooks or the frame, as that dialog needs them.
 */
#include "app/dialog_actions.h"

#include "ui/guide_dialog.h"
#include "ui/login_dialog.h"
#include "ui/offline_download_dialog.h"
#include "ui/offline_import_dialog.h"

namespace devbench {

std::optional<DeveloperIdentity> CDialogActions::RunLoginDialog(QWidget* owner) {
  return devbench::RunLoginDialog(owner, account_, "");
}

void CDialogActions::RunSettingsDialog(QWidget* owner) {
  devbench::RunSettingsDialog(owner, account_.Store(), settingsHooks_);
}

void CDialogActions::RunOfflineDownloadDialog(QWidget* owner) {
  devbench::RunOfflineDownloadDialog(owner, account_.Store(), account_);
}

void CDialogActions::RunOfflineImportDialog(QWidget* owner) {
  devbench::RunOfflineImportDialog(owner, account_.Store(), account_, frame_);
}

// Returns the guide dialog's own result unchanged.
int CDialogActions::RunGuideDialog(QWidget* owner) { return devbench::RunGuideDialog(owner); }

}  // namespace devbench
