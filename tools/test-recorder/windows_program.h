#pragma once

#include <string>

namespace devbench::recorder {

// The bytes of a small but complete Windows program, made without a Windows toolchain: a PE32+
// console program for x86-64 whose code calls ExitProcess(`status`) from KERNEL32.dll. It stands
// in for the SDK's Windows programs where the Linux build needs one (tests, the demo, benchmarks);
// a trailer appended to it (records_as.h) changes nothing Windows or Wine loads.
std::string MinimalWindowsProgram(int status);

}  // namespace devbench::recorder
