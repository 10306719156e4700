#include "ui/frame_pacer.h"

namespace devbench {

FramePacer::FramePacer(std::function<void()> show) : show_(std::move(show)) {
  frame_.setSingleShot(true);
  frame_.setInterval(kFrameMs);
  QObject::connect(&frame_, &QTimer::timeout, &frame_, [this] { FrameEnded(); });
}

void FramePacer::Changed() {
  if (frame_.isActive()) {
    pending_ = true;
    return;
  }
  show_();
  frame_.start();
}

void FramePacer::Flush() {
  if (!pending_) return;
  pending_ = false;
  show_();
}

void FramePacer::FrameEnded() {
  if (!pending_) return;
  pending_ = false;
  show_();
  // What comes during the next frame waits for its end, as in this one.
  frame_.start();
}

}  // namespace devbench
