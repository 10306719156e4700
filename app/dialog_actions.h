#pragma once

#include <functional>

#include "account/cloud_account.h"
#include "core/message_sink.h"
#include "ui/main_window_actions.h"
#include "ui/settings_dialog.h"

namespace devbench {

// Opens the dialogs the main window asks for. `frame` is told to end the program when an offline
// import hands over to the updater.
class CDialogActions : public MainWindowActions {
 public:
  CDialogActions(const CloudAccount& account, SettingsHooks settingsHooks, MessageSink* frame)
      : account_(account), settingsHooks_(std::move(settingsHooks)), frame_(frame) {}

  std::optional<DeveloperIdentity> RunLoginDialog(QWidget* owner) override;
  void RunSettingsDialog(QWidget* owner) override;
  void RunOfflineDownloadDialog(QWidget* owner) override;
  void RunOfflineImportDialog(QWidget* owner) override;
  int RunGuideDialog(QWidget* owner) override;

 private:
  const CloudAccount& account_;
  SettingsHooks settingsHooks_;
  MessageSink* frame_;
};

}  // namespace devbench
