/*
 * Reads an override variable only when TakesOverrides allows it for this process; CURL_CA_BUNDLE
 * names the CA bundle file.
 */
#include "platform/overrides.h"

#include "platform/privileges.h"
#include "platform/win32/override_text.h"
#include "platform/win32/wide_text.h"

namespace devbench::platform {
namespace {

#ifdef DEVBENCH_TEST_HOOKS
constexpr bool kTestBuild = true;
#else
constexpr bool kTestBuild = false;
#endif

}  // namespace

std::wstring OverrideText(const wchar_t* name) {
  return TakesOverrides(RunsElevated(), kTestBuild) ? EnvironmentText(name) : std::wstring();
}

// Empty when the variable is unset or not taken.
std::string CaBundleFile() { return Narrow(OverrideText(L"CURL_CA_BUNDLE")); }

}  // namespace devbench::platform
