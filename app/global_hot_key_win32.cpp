#include "app/global_hot_key.h"

#include "platform/frame_window.h"

namespace devbench {

GlobalHotKey::GlobalHotKey(std::function<void()> pressed) : pressed_(std::move(pressed)) {}

GlobalHotKey::~GlobalHotKey() { Release(); }

bool GlobalHotKey::Grab(std::uint32_t hotKey) {
  return platform::RegisterFrameHotKey(hotKey, pressed_);
}

void GlobalHotKey::Release() { platform::UnregisterFrameHotKey(); }

// WM_HOTKEY goes to the frame window's procedure, never through this filter.
bool GlobalHotKey::nativeEventFilter(const QByteArray&, void*, qintptr*) { return false; }

}  // namespace devbench
