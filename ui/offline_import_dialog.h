#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "account/cloud_account.h"
#include "config/config_store.h"
#include "core/message_sink.h"
#include "ui/frame_pacer.h"
#include "ui/update_worker.h"

namespace Ui {
class XML_IMPORT_OFFLINE_PACKAGE;
}

namespace devbench {

struct OfflineImportTask;

// Installs an offline package on a machine without network (layout XML_IMPORT_OFFLINE_PACKAGE):
// page 0 to start, page 1 with the running step line, page 2 once installed, page 3 with the
// reason it failed and a retry. The import runs on a worker thread and cannot be stopped half
// way without leaving a broken installation, so the dialog refuses to close while it runs. When
// the package brings a new program executable the import hands over to the updater and tells
// `frame` to end the program instead of finishing. Ends with 2 whichever way it is closed.
class CDlgImportOfflinePackage : public QDialog {
  Q_OBJECT
 public:
  // Asks for the package file; an empty answer means the developer cancelled the picker.
  using FilePicker = std::function<std::string(QWidget* owner, const std::string& title)>;

  // Without `releaseSingleInstance` the program's single-instance lock is released before the
  // updater starts; without a picker the desktop's file dialog is used.
  CDlgImportOfflinePackage(QWidget* owner, CConfigStore& store, const CloudAccount& account,
                           MessageSink* frame, std::function<void()> releaseSingleInstance = {},
                           FilePicker picker = {});
  ~CDlgImportOfflinePackage() override;

  void reject() override;

 private:
  void OnClick(const std::string& name);
  void OnStart();
  void OnBrowse();
  void OnMessage(const Message& message);
  void SetInputsEnabled(bool enabled);

  CConfigStore& store_;
  const CloudAccount& account_;
  MessageSink* frame_;
  std::function<void()> releaseSingleInstance_;
  FilePicker picker_;
  std::unique_ptr<Ui::XML_IMPORT_OFFLINE_PACKAGE> ui_;
  std::unique_ptr<OfflineImportTask> task_;
  QString stepText_;  // the newest step line, shown once a frame
  FramePacer stepPacer_;
  UpdateWorker worker_;  // last: its thread ends before the task goes
};

// Runs the dialog modally over `owner` (may be null).
void RunOfflineImportDialog(QWidget* owner, CConfigStore& store, const CloudAccount& account,
                            MessageSink* frame, std::function<void()> releaseSingleInstance = {});

}  // namespace devbench
