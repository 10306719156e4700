#pragma once

#include <QTimer>
#include <functional>

namespace devbench {

// Shows a stream of changes at most once a frame. A worker waits until its window has taken each
// message; a window that lays out and paints for every one of thousands of messages sets the
// pace of the whole task, while one that shows the newest state once a frame does not slow it.
class FramePacer {
 public:
  // The frame: short enough to look live, long enough that painting stays a small share.
  static constexpr int kFrameMs = 40;

  // `show` brings the screen up to date with everything changed so far.
  explicit FramePacer(std::function<void()> show);

  // Something changed: shown at once after a quiet frame, else at the end of this frame.
  void Changed();
  // Shows what is still pending now, as the stream ends.
  void Flush();

 private:
  void FrameEnded();

  std::function<void()> show_;
  QTimer frame_;
  bool pending_ = false;
};

}  // namespace devbench
