#pragma once

#include <cstdint>
#include <string>

#include "core/progress_count.h"
#include "util/result_code.h"

namespace devbench {

// What a worker tells the window that owns it. The numbers are the ones the windows have always
// used, so logs and traces stay comparable.
enum class MessageId : std::uint32_t {
  LoginDone = 0x0402,
  TaskFinished = 0x0500,
  CheckFinished = 0x0600,
  UpdateFinished = 0x0601,
  IdentityChanged = 0x0700,
  FrameExit = 0x0800,
  StepText = 0x0900,
  Progress = 0x0901,
};

struct FileProgress;

struct Message {
  MessageId id;
  std::string text;              // step or progress line, already translated
  ResultCode result = ResultOk;  // for the finishing messages
  // With Progress: the file's progress record; the window keeps the row it shows it in there.
  FileProgress* progress = nullptr;
  // With a line about one file of many, or one part of a large file: where the step stands.
  // All zero for a line that begins a step.
  ProgressCount count{};
};

// A worker's line to its window. Send returns only after the receiver handled the message, so
// the worker may reuse what it sent at once.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void Send(const Message& message) = 0;
};

}  // namespace devbench
