#pragma once

#include <QDialog>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "account/cloud_account.h"
#include "config/config_store.h"
#include "core/message_sink.h"
#include "ui/frame_pacer.h"

namespace Ui {
class XML_DOWNLOAD_OFFLINE_PACKAGE;
}

namespace devbench {

// Fetches the offline package into a file the developer picks (layout
// XML_DOWNLOAD_OFFLINE_PACKAGE): page 0 to start, page 1 with the live progress line, page 2
// when the package arrived intact, page 3 with the reason it did not and a retry. The download
// runs on a worker thread; closing the dialog abandons it and ends the dialog at once, leaving
// what arrived in the file. Ends with 2 whichever way it is closed.
class ToolLauncher;

class CDlgDownloadOfflinePackage : public QDialog {
  Q_OBJECT
 public:
  // Asks for a folder; an empty answer means the developer cancelled the picker.
  using FolderPicker = std::function<std::string(QWidget* owner, const std::string& title)>;

  // Without a picker the desktop's folder dialog is used, without a launcher the desktop's file
  // manager.
  CDlgDownloadOfflinePackage(QWidget* owner, CConfigStore& store, const CloudAccount& account,
                             FolderPicker picker = {}, ToolLauncher* launcher = nullptr);
  // A download still running is abandoned.
  ~CDlgDownloadOfflinePackage() override;

  // The file the package is saved as, as shown.
  std::filesystem::path FilePath() const;

  void reject() override;

 private:
  class Link;

  void OnClick(const std::string& name);
  void OnStart();
  void OnBrowse();
  void OnOpenFolder();
  void OnMessage(const Message& message);
  void Abandon();
  void SetInputsEnabled(bool enabled);

  CConfigStore& store_;
  const CloudAccount& account_;
  std::unique_ptr<Ui::XML_DOWNLOAD_OFFLINE_PACKAGE> ui_;
  FolderPicker picker_;
  ToolLauncher& launcher_;
  std::filesystem::path file_;  // the one being downloaded or last downloaded
  QString progressText_;        // the newest progress line, shown once a frame
  FramePacer progressPacer_;
  std::shared_ptr<Link> link_;  // shared with the worker thread while a download runs
};

// Runs the dialog modally over `owner` (may be null).
void RunOfflineDownloadDialog(QWidget* owner, CConfigStore& store, const CloudAccount& account);

// A closed dialog does not wait for its download, which still uses the account and its store: at
// exit (and at the end of a test) wait for such downloads before those go away.
void WaitForAbandonedDownloads();

}  // namespace devbench
