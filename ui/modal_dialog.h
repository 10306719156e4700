#pragma once

#include <QDialog>
#include <QPointer>
#include <utility>

#include "ui/placement.h"

namespace devbench {

// A dialog run modally by the code that made it, which owns it to the end. The dialog lives on
// the heap and is watched: should its parent be destroyed while exec() runs, Qt deletes the
// dialog with it and exec() returns; this owner then finds it gone instead of deleting it again,
// as it would a dialog on the stack.
template <class Dialog>
class ModalDialog {
 public:
  template <class... Args>
  explicit ModalDialog(Args&&... args) : dialog_(new Dialog(std::forward<Args>(args)...)) {}
  ~ModalDialog() { delete dialog_.data(); }
  ModalDialog(const ModalDialog&) = delete;
  ModalDialog& operator=(const ModalDialog&) = delete;

  // Places the dialog over its owner and runs it; 0 (rejected) when it was deleted meanwhile.
  // A dialog with an owner is modal to that window alone: the tray icon, a window of its own,
  // stays usable (its "退出" above all), which an application-modal dialog would block.
  int Exec() {
    if (dialog_->parentWidget() != nullptr) dialog_->setWindowModality(Qt::WindowModal);
    CentreWindow(dialog_);
    return dialog_->exec();
  }

  // Null once the dialog has been deleted by its parent.
  Dialog* operator->() const { return dialog_.data(); }
  Dialog* get() const { return dialog_.data(); }

 private:
  QPointer<Dialog> dialog_;
};

}  // namespace devbench
