#pragma once

#include <string>

namespace devbench::platform {

// Whether a process takes the variables of platform/overrides.h: any process that does not run
// elevated, and every process of a test build.
constexpr bool TakesOverrides(bool elevated, bool testBuild) { return !elevated || testBuild; }

// The text of such a variable (UTF-16, as EnvironmentText reads it), or empty when it is not set
// or this process does not take it.
std::wstring OverrideText(const wchar_t* name);

}  // namespace devbench::platform
