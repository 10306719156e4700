#pragma once

#include <functional>
#include <memory>

namespace devbench {

// What later starts of the program and the SDK's own programs reach the running instance by. On
// Linux a local socket at platform::FrameSocketPath, taking one text line per connection and
// closing the connection before it acts on it: "activate", "start-runtime-updater"; other lines
// are ignored. On Windows the hidden frame window of platform/frame_window.h, whose requests wait
// for the event loop. Either way a sender never waits for the window it opens. Both run the
// requests on the GUI thread.
class InstanceListener {
 public:
  InstanceListener(std::function<void()> activate, std::function<void()> startRuntimeUpdater);
  ~InstanceListener();
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;

  // Starts listening; the single-instance lock must be ours. A failure leaves the program running,
  // unreachable by later starts.
  void Listen();
  // Stops listening, so later starts no longer find this instance. Only the holder of the lock
  // may close: after a hand-over the next instance may listen at the same place.
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace devbench
