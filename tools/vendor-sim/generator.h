#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace devbench::sim {

struct GenerateOptions {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  std::filesystem::path out;
  std::string version = "2.0.0.0";
  std::uint64_t seed = 1;
};

// Writes a catalog (catalog.json with the demo accounts, one version) whose common tree holds
// exactly `files` files of pseudo-random content adding up to exactly `bytes` bytes, 100 files
// per folder. Every file has different content, so every digest differs.
bool GenerateSyntheticSdk(const GenerateOptions& options, std::string& error);

}  // namespace devbench::sim
