#pragma once

#include <json/value.h>

#include <filesystem>
#include <string>

namespace devbench::sim {

// dev1@example.com (a developer) and trial@example.com (a trial developer), both "Passw0rd!".
Json::Value DemoAccounts();

// Writes the demo catalog into dir (replacing what was there): versions "2.0.0.0" and
// "2.0.0.1" with files that change, appear, move and disappear between them, a private tree per
// developer, and recording programs in place of the SDK's programs (README.md lists them): shell
// scripts, or copies of `recorder` (a Windows program, see tools/test-recorder) when one is given.
bool WriteDemoCatalog(const std::filesystem::path& dir, const std::filesystem::path& recorder,
                      std::string& error);

}  // namespace devbench::sim
