#pragma once

#include <json/value.h>

#include <filesystem>
#include <string>

namespace devbench::sim {

// dev1@example.com (a developer) and trial@example.com (a trial developer), both "Passw0rd!".
Json::Value DemoAccounts();

// Writes the demo catalog into dir (replacing what was there): versions "2.0.0.0" and
// "2.0.0.1" with files that change, appear, move and disappear between them, a private tree per
// developer, and Windows programs in place of the SDK's programs (README.md lists them): a minimal
// one that only ends, or copies of `recorder` (see tools/test-recorder) when one is given, each
// naming after its image the program it stands for.
bool WriteDemoCatalog(const std::filesystem::path& dir, const std::filesystem::path& recorder,
                      std::string& error);

}  // namespace devbench::sim
