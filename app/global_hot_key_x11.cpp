/*
 * Grabs one key combination on the X11 root window through Qt's xcb connection and turns its
 * presses into calls of the stored callback. Grab resolves the virtual key to a keycode, finds
 * NumLock's modifier bit and grabs all four lock variants. Release ungrabs the same four from the
 * stored keycode, modifiers and NumLock mask, so those three fields must stay together. The native
 * event filter compares each press against that stored state.
 */
#include "app/global_hot_key.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/hot_key_text.h"

namespace devbench {
namespace {

constexpr xcb_keysym_t kKeysymNumLock = 0xff7f;
// The modifiers a press must match exactly; lock keys and mouse buttons do not count.
constexpr std::uint16_t kComparedModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// xcb replies and keycode lists are malloc'd for the caller, so they are released with free.
struct FreeDeleter {
  void operator()(void* memory) const { std::free(memory); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

struct KeySymbolsDeleter {
  void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};

// Only Qt's xcb platform has a connection to grab on; asking any other platform for it crashes
// (offscreen) or is meaningless (Wayland).
xcb_connection_t* X11Connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// The root window of the screen that DISPLAY names (":0.1" is screen 1).
xcb_window_t RootWindow(xcb_connection_t* connection) {
  int screenNumber = 0;
  if (const char* display = std::getenv("DISPLAY")) {
    if (const char* colon = std::strrchr(display, ':')) {
      if (const char* dot = std::strchr(colon, '.')) screenNumber = std::atoi(dot + 1);
    }
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // Stops at the last screen when the number is too large, and a negative number keeps screen 0.
  for (int i = 0; i < screenNumber && screens.rem > 1; ++i) xcb_screen_next(&screens);
  return screens.data ? screens.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

xcb_keycode_t KeycodeOf(xcb_key_symbols_t* symbols, xcb_keysym_t keysym) {
  XcbReply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, keysym));
  // Only the first keycode producing the keysym is used; 0 means no key produces it.
  return codes ? codes.get()[0] : 0;
}

// The modifier bit that NumLock sets on this keyboard; Mod2 on every common keymap.
std::uint16_t NumLockMask(xcb_connection_t* connection, xcb_key_symbols_t* symbols) {
  const xcb_keycode_t numLock = KeycodeOf(symbols, kKeysymNumLock);
  XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
      xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
  // Mod2 is the fallback when NumLock has no key or the mapping request fails.
  if (numLock == 0 || !mapping) return XCB_MOD_MASK_2;
  const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
  const int perModifier = mapping->keycodes_per_modifier;
  // The mapping holds keycodes_per_modifier codes for each modifier in bit order, so the row is
  // the bit: NumLock in row 4 gives 1 << 4, Mod2.
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int i = 0; i < perModifier; ++i) {
      if (codes[modifier * perModifier + i] == numLock) return 1 << modifier;
    }
  }
  return XCB_MOD_MASK_2;
}

std::array<std::uint16_t, 4> LockVariants(std::uint16_t numLockMask) {
  return {0, XCB_MOD_MASK_LOCK, numLockMask,
          static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLockMask)};
}

}  // namespace

GlobalHotKey::GlobalHotKey(std::function<void()> pressed) : pressed_(std::move(pressed)) {
  // The filter stays installed for the object's life and ignores events while keycode_ is 0.
  QCoreApplication::instance()->installNativeEventFilter(this);
}

GlobalHotKey::~GlobalHotKey() {
  Release();
  QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool GlobalHotKey::Grab(std::uint32_t hotKey) {
  // Any earlier grab goes first, so every return below leaves either the new combination held or
  // none.
  Release();
  xcb_connection_t* connection = X11Connection();
  const xcb_keysym_t keysym = VirtualKeyToKeysym(hotKey & 0xFFFF);
  if (!connection || keysym == 0) return false;
  const std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter> symbols(
      xcb_key_symbols_alloc(connection));
  if (!symbols) return false;
  const xcb_keycode_t keycode = KeycodeOf(symbols.get(), keysym);
  if (keycode == 0) return false;

  // Stored before grabbing so that Release can undo the grabs that succeeded if another is
  // refused.
  keycode_ = keycode;
  modifiers_ = ModifiersToX11Mask(static_cast<std::uint16_t>(hotKey >> 16));
  numLockMask_ = NumLockMask(connection, symbols.get());
  const xcb_window_t root = RootWindow(connection);
  bool refused = false;
  for (const std::uint16_t lock : LockVariants(numLockMask_)) {
    const xcb_void_cookie_t cookie = xcb_grab_key_checked(
        connection, 1, root, modifiers_ | lock, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    // BadAccess: another client holds this combination, as a refused RegisterHotKey would say.
    if (XcbReply<xcb_generic_error_t> error{xcb_request_check(connection, cookie)}) refused = true;
  }
  if (refused) Release();
  return !refused;
}

void GlobalHotKey::Release() {
  if (keycode_ == 0) return;
  if (xcb_connection_t* connection = X11Connection()) {
    const xcb_window_t root = RootWindow(connection);
    for (const std::uint16_t lock : LockVariants(numLockMask_)) {
      xcb_ungrab_key(connection, keycode_, root, modifiers_ | lock);
    }
    // The ungrab requests are not checked; flushing sends them at once.
    xcb_flush(connection);
  }
  keycode_ = 0;
}

bool GlobalHotKey::nativeEventFilter(const QByteArray& eventType, void* message,
                                     qintptr* /*result*/) {
  if (keycode_ == 0 || eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit of response_type marks an event sent by another client; masking it lets such
  // presses match too.
  if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
  const auto* press = static_cast<const xcb_key_press_event_t*>(message);
  // Lock and button bits are masked off first: with NumLock on Mod2, state Control|Mod2 compares
  // as Control.
  if (press->detail != keycode_ || (press->state & kComparedModifiers) != modifiers_) return false;
  pressed_();
  return true;
}

}  // namespace devbench
