#pragma once

#include <functional>

#include "account/cloud_account.h"
#include "ui/main_window_actions.h"
#include "ui/settings_dialog.h"

namespace devbench {

// Opens the dialogs the main window asks for. The offline download and import dialogs and the
// first-run guide are not built yet: until they are, their menu items open nothing.
class CDialogActions : public MainWindowActions {
 public:
  CDialogActions(const CloudAccount& account, SettingsHooks settingsHooks)
      : account_(account), settingsHooks_(std::move(settingsHooks)) {}

  std::optional<DeveloperIdentity> RunLoginDialog(QWidget* owner) override;
  void RunSettingsDialog(QWidget* owner) override;
  void RunOfflineDownloadDialog(QWidget*) override {}
  void RunOfflineImportDialog(QWidget*) override {}
  int RunGuideDialog(QWidget*) override { return 0; }

 private:
  const CloudAccount& account_;
  SettingsHooks settingsHooks_;
};

}  // namespace devbench
