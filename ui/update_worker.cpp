#include "ui/update_worker.h"

#include "core/process_exit.h"

namespace devbench {

UpdateWorker::UpdateWorker(Handler handler) : handler_(std::move(handler)) {}

UpdateWorker::~UpdateWorker() {
  {
    std::lock_guard guard(lock_);
    abandoned_ = true;
  }
  // A blocking queued call would deadlock here: the GUI thread is busy destroying the window and
  // cannot run the handler the worker waits for. Releasing the wait lets the thread finish.
  handled_.notify_all();
  Join();
}

void UpdateWorker::Start(std::function<void()> job) {
  Join();
  thread_ = std::thread(std::move(job));
}

void UpdateWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

void UpdateWorker::Send(const Message& message) {
  unsigned long long ticket = 0;
  {
    std::lock_guard guard(lock_);
    if (abandoned_ || ProcessExitBegun()) return;
    ticket = ++posted_;
  }
  // The message stays valid: this thread waits below until the handler ran or the wait is
  // abandoned, and an abandoned call is dropped together with its receiver.
  QMetaObject::invokeMethod(
      &receiver_,
      [this, &message, ticket] {
        handler_(message);
        {
          std::lock_guard guard(lock_);
          done_ = ticket;
        }
        handled_.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock wait(lock_);
  handled_.wait(wait, [&] { return abandoned_ || done_ >= ticket; });
}

}  // namespace devbench
