#pragma once

// The whole tray program behind one entry, main's arguments in and main's result out: the normal
// start, replace-and-launch, "--help" and "--version". On Linux it is the one function the module
// devbench-frame.so exports, found by this name and called by the devbench launcher
// (app/main.cpp); on Windows devbench.exe's main calls it directly.
extern "C" int DevbenchFrameMain(int argc, char** argv);

namespace devbench {

inline constexpr const char* kFrameEntryName = "DevbenchFrameMain";

}  // namespace devbench
