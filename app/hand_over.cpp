/*
 * Sends "activate" to the frame socket path, the line InstanceListener answers by showing the main
 * window.
 */
#include "app/hand_over.h"

#include <chrono>

#include "platform/single_instance.h"

namespace devbench {

bool AskRunningInstanceToShow() {
  constexpr std::chrono::seconds kTimeout{5};
  return platform::SendToRunningInstance(platform::FrameSocketPath(), "activate", kTimeout);
}

}  // namespace devbench
