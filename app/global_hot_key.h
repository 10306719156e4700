#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>

namespace devbench {

// A system-wide key combination. On Windows it is RegisterHotKey for the frame window, whose
// procedure turns WM_HOTKEY into calls of `pressed` (platform/frame_window.h). On X11 the key is
// grabbed on the root window once for each state of the lock keys (none, CapsLock, NumLock, both),
// since X matches grabs on the exact modifier state, and the native event filter turns its presses
// into calls of `pressed`. Other window systems (Wayland, offscreen) have no such grab: there Grab
// does nothing and fails.
class GlobalHotKey : public QAbstractNativeEventFilter {
 public:
  explicit GlobalHotKey(std::function<void()> pressed);
  ~GlobalHotKey() override;
  GlobalHotKey(const GlobalHotKey&) = delete;
  GlobalHotKey& operator=(const GlobalHotKey&) = delete;

  // Grabs the combination of `hotKey` (a ParseHotKeyText result: the virtual key in the low 16
  // bits, the modifier set in the high 16), releasing the one held before. False when there is no
  // frame window or X11 connection, the key has no key code on this keyboard, or another program
  // already holds the combination (X answers BadAccess); nothing is held then.
  bool Grab(std::uint32_t hotKey);
  void Release();

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  std::function<void()> pressed_;
  // X11 only: what is grabbed.
  std::uint8_t keycode_ = 0;  // 0 while nothing is grabbed
  std::uint16_t modifiers_ = 0;
  std::uint16_t numLockMask_ = 0;
};

}  // namespace devbench
