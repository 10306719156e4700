#pragma once

#include <QString>
#include <QtGlobal>
#include <mutex>
#include <vector>

namespace devbench::test {

// Writes down every warning Qt writes, from any thread, while it lives; debug and info messages
// pass on to the handler that was there before.
class QtWarningRecorder {
 public:
  QtWarningRecorder() {
    active_ = this;
    previous_ = qInstallMessageHandler(&Record);
  }
  ~QtWarningRecorder() {
    qInstallMessageHandler(previous_);
    active_ = nullptr;
  }
  QtWarningRecorder(const QtWarningRecorder&) = delete;
  QtWarningRecorder& operator=(const QtWarningRecorder&) = delete;

  std::vector<QString> Warnings() const {
    const std::lock_guard guard(lock_);
    return warnings_;
  }

 private:
  static void Record(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg) {
      if (active_->previous_ != nullptr) active_->previous_(type, context, message);
      return;
    }
    const std::lock_guard guard(active_->lock_);
    active_->warnings_.push_back(message);
  }

  static inline QtWarningRecorder* active_ = nullptr;
  QtMessageHandler previous_ = nullptr;
  mutable std::mutex lock_;
  std::vector<QString> warnings_;
};

}  // namespace devbench::test
