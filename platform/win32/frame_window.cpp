/*
 * Keeps one hidden top-level window for the process and turns the messages it gets into calls: a
 * copy-data request from a second start, a registered hot key, and a private updater message. All
 * state lives in one static Frame shared by the window procedure and the public calls.
 * OpenFrameWindow must succeed before RegisterFrameHotKey can hold a key. CloseFrameWindow
 * releases the key before it destroys the window and drops the callbacks.
 */
#include "platform/frame_window.h"

#include <windows.h>

#include <utility>

namespace devbench::platform {
namespace {

constexpr wchar_t kClassName[] = L"TARNDEVBENCHMAINFRAME";
constexpr wchar_t kHotKeyAtomName[] = L"sdk_open_main_tool_hot_key";
// A second start's copy-data request to show the main window.
constexpr ULONG_PTR kActivateData = 1;
constexpr UINT kStartRuntimeUpdater = 0x0408;

struct Frame {
  HWND window = nullptr;
  FrameWindowRequests requests;
  // Stays 0 until the first RegisterFrameHotKey, then is kept across unregistering so the same id
  // is used again.
  ATOM hotKeyAtom = 0;
  // True only while RegisterHotKey has succeeded for hotKeyAtom on this window.
  bool hotKeyHeld = false;
  std::function<void()> hotKeyPressed;
};

Frame& TheFrame() {
  static Frame frame;
  return frame;
}

LRESULT CALLBACK FrameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Frame& frame = TheFrame();
  switch (message) {
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      // Only dwData equal to kActivateData calls activate; any other copy-data message is answered
      // with 0 and ignored.
      if (data && data->dwData == kActivateData && frame.requests.activate) {
        frame.requests.activate();
      }
      return 0;
    }
    case WM_HOTKEY:
      // wParam carries the hot key's id, which is the atom that was passed to RegisterHotKey.
      if (frame.hotKeyHeld && wParam == frame.hotKeyAtom && frame.hotKeyPressed) {
        frame.hotKeyPressed();
      }
      return 0;
    case kStartRuntimeUpdater:
      if (frame.requests.startRuntimeUpdater) frame.requests.startRuntimeUpdater();
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

bool OpenFrameWindow(FrameWindowRequests requests) {
  Frame& frame = TheFrame();
  // A second open keeps the first window and its requests; the requests passed now are dropped.
  if (frame.window) return true;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = FrameProcedure;
  windowClass.hInstance = instance;
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kClassName;
  // A class left registered by an earlier open of this process is fine to reuse.
  if (!RegisterClassW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  // If creation then fails, these requests stay stored while window stays null, and the next open
  // replaces them.
  frame.requests = std::move(requests);
  frame.window = CreateWindowExW(0, kClassName, nullptr, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                 CW_USEDEFAULT, 0, 0, nullptr, nullptr, instance, nullptr);
  if (!frame.window) return false;
  // Never shown here: the window only receives messages.
  ShowWindow(frame.window, SW_HIDE);
  UpdateWindow(frame.window);
  return true;
}

void CloseFrameWindow() {
  Frame& frame = TheFrame();
  if (!frame.window) return;
  // Released first, while frame.window still names the window the key was registered on.
  UnregisterFrameHotKey();
  // Later starts no longer find it: they become the first instance.
  DestroyWindow(frame.window);
  frame.window = nullptr;
  // Cleared so that no old callback runs after the close.
  frame.requests = {};
}

bool RegisterFrameHotKey(std::uint32_t hotKey, std::function<void()> pressed) {
  Frame& frame = TheFrame();
  // Any earlier key is released first, so a failed call leaves no key held.
  UnregisterFrameHotKey();
  if (!frame.window) return false;
  if (frame.hotKeyAtom == 0) frame.hotKeyAtom = GlobalAddAtomW(kHotKeyAtomName);
  if (frame.hotKeyAtom == 0) return false;
  frame.hotKeyPressed = std::move(pressed);
  // hotKey packs the modifiers in its upper 16 bits and the virtual key in its lower 16:
  // 0x00030041 gives modifiers 0x0003 and key 0x0041.
  frame.hotKeyHeld =
      RegisterHotKey(frame.window, frame.hotKeyAtom, hotKey >> 16, hotKey & 0xFFFF) != FALSE;
  return frame.hotKeyHeld;
}

void UnregisterFrameHotKey() {
  Frame& frame = TheFrame();
  if (frame.hotKeyHeld) UnregisterHotKey(frame.window, frame.hotKeyAtom);
  frame.hotKeyHeld = false;
  frame.hotKeyPressed = nullptr;
}

}  // namespace devbench::platform
