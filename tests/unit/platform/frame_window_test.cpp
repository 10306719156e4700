#include "platform/frame_window.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>

#include "platform/single_instance.h"

namespace devbench::platform {
namespace {

using namespace std::chrono_literals;

// Later starts and the SDK's programs find the running instance by its window class; the window
// lives on this thread, so each message is handled before the send returns.
TEST(FrameWindowTest, AnswersWhatLaterStartsAndTheSdksProgramsSend) {
  int activations = 0;
  int updaterStarts = 0;
  ASSERT_TRUE(OpenFrameWindow({[&] { ++activations; }, [&] { ++updaterStarts; }}));
  const HWND frame = FindWindowW(L"TARNDEVBENCHMAINFRAME", nullptr);
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(IsWindowVisible(frame));

  EXPECT_TRUE(SendToRunningInstance(FrameSocketPath(), "activate", 2s));
  EXPECT_TRUE(SendToRunningInstance(FrameSocketPath(), "start-runtime-updater", 2s));
  EXPECT_FALSE(SendToRunningInstance(FrameSocketPath(), "exit", 2s));
  // Copy-data with anything but dwData 1 is someone else's.
  COPYDATASTRUCT other{};
  other.dwData = 2;
  SendMessageW(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&other));
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(updaterStarts, 1);

  // Ctrl+F9 (MOD_CONTROL in the high word); a WM_HOTKEY for another id is ignored.
  int presses = 0;
  ASSERT_TRUE(RegisterFrameHotKey((MOD_CONTROL << 16) | VK_F9, [&] { ++presses; }));
  const ATOM atom = GlobalFindAtomW(L"sdk_open_main_tool_hot_key");
  SendMessageW(frame, WM_HOTKEY, atom, 0);
  SendMessageW(frame, WM_HOTKEY, atom + 1, 0);
  UnregisterFrameHotKey();
  SendMessageW(frame, WM_HOTKEY, atom, 0);
  EXPECT_EQ(presses, 1);

  CloseFrameWindow();
  EXPECT_FALSE(SendToRunningInstance(FrameSocketPath(), "activate", 2s));
  EXPECT_FALSE(RegisterFrameHotKey((MOD_CONTROL << 16) | VK_F9, [] {}));
}

}  // namespace
}  // namespace devbench::platform
