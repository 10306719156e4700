#pragma once

#include <QObject>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "core/message_sink.h"

namespace devbench {

// One worker thread at a time for a window, and the window's end of its messages. Created on the
// GUI thread; Send runs the handler there and returns once it has, so it must not be called from
// the GUI thread itself. Destroying the worker releases a Send that is still waiting without
// running its handler, then waits for the thread to end.
class UpdateWorker : public MessageSink {
 public:
  using Handler = std::function<void(const Message&)>;

  explicit UpdateWorker(Handler handler);
  ~UpdateWorker() override;
  UpdateWorker(const UpdateWorker&) = delete;
  UpdateWorker& operator=(const UpdateWorker&) = delete;

  // Waits for the previous job's thread (it has already reported) and starts `job`.
  void Start(std::function<void()> job);
  // Waits for a job that has already sent its last message to end.
  void Join();

  void Send(const Message& message) override;

 private:
  Handler handler_;
  QObject receiver_;  // pending calls die with it
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable handled_;
  bool abandoned_ = false;
  unsigned long long posted_ = 0;
  unsigned long long done_ = 0;
};

}  // namespace devbench
