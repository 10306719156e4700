#pragma once

#include <QWidget>
#include <optional>

#include "config/config_values.h"

namespace devbench {

// The dialogs the main window opens, each run modally over `owner`. The main window keeps the
// rules around them (the token check before the offline download, the administrator check
// before the import, storing a new sign-in); these only run the dialogs.
class MainWindowActions {
 public:
  virtual ~MainWindowActions() = default;
  // The login dialog: the identity signed in with, or nullopt when it was closed or cancelled.
  virtual std::optional<DeveloperIdentity> RunLoginDialog(QWidget* owner) = 0;
  virtual void RunSettingsDialog(QWidget* owner) = 0;
  virtual void RunOfflineDownloadDialog(QWidget* owner) = 0;
  virtual void RunOfflineImportDialog(QWidget* owner) = 0;
  // The first-run guide's end code: 1 sign in, 2 import an offline package, 0 neither.
  virtual int RunGuideDialog(QWidget* owner) = 0;
};

}  // namespace devbench
