#pragma once

#include <cstdint>
#include <functional>

namespace devbench::platform {

// Windows only (Linux listens on FrameSocketPath and grabs keys from X11 instead). The running
// instance's hidden frame window, of class "TARNDEVBENCHMAINFRAME" and without a title: later
// starts of the program find it by its class and send it WM_COPYDATA with dwData 1
// (SendToRunningInstance's "activate"), the SDK's programs send it message 0x0408 to have the
// runtime's updater started, and the global hot key's WM_HOTKEY comes to it. The requests run on
// the GUI thread, from its message loop. Everything here is called on that thread.
struct FrameWindowRequests {
  std::function<void()> activate;
  std::function<void()> startRuntimeUpdater;
};

// Registers the class and creates the window, hidden. False when either fails: the program runs
// on, unreachable by later starts and without a hot key.
bool OpenFrameWindow(FrameWindowRequests requests);
void CloseFrameWindow();

// Registers `hotKey` (a ParseHotKeyText result: the virtual key in the low 16 bits, the MOD_*
// set in the high 16) for the frame window, under the global atom "sdk_open_main_tool_hot_key",
// made once and kept. A press calls `pressed`. False without a frame window or an atom, or when
// another program holds the combination.
bool RegisterFrameHotKey(std::uint32_t hotKey, std::function<void()> pressed);
void UnregisterFrameHotKey();

}  // namespace devbench::platform
