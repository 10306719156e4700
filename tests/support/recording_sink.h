#pragma once

#include <mutex>
#include <vector>

#include "core/message_sink.h"

namespace devbench::test {

// Keeps every message a worker sent, for assertions on the lines a window would have shown.
class RecordingSink : public MessageSink {
 public:
  void Send(const Message& message) override {
    std::lock_guard guard(lock_);
    messages_.push_back(message);
  }

  std::vector<Message> Messages() const {
    std::lock_guard guard(lock_);
    return messages_;
  }

  std::vector<std::string> Texts(MessageId id) const {
    std::vector<std::string> texts;
    for (const Message& m : Messages()) {
      if (m.id == id) texts.push_back(m.text);
    }
    return texts;
  }

 private:
  mutable std::mutex lock_;
  std::vector<Message> messages_;
};

}  // namespace devbench::test
