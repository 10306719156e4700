#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/vendor-sim/fault_rule.h"
#include "tools/vendor-sim/generator.h"
#include "tools/vendor-sim/scenario.h"
#include "tools/vendor-sim/tls_setup.h"

namespace devbench::sim {

struct ServeOptions {
  bool demo = false;
  std::filesystem::path recorder;  // a Windows program standing in for the demo's programs
  std::filesystem::path catalog;
  std::filesystem::path state_dir;
  std::uint16_t http_port = 0;
  std::uint16_t https_port = 0;
  TlsFiles tls;
  Settings settings;
  std::filesystem::path scenario_file;
  std::vector<FaultRule> faults;
};

struct SimOptions {
  enum class Mode { kServe, kGenerate, kDemo, kHelp } mode = Mode::kServe;
  ServeOptions serve;
  GenerateOptions generate;  // also carries --out for the demo mode
};

// Parses the command line; false with error for anything it does not understand.
bool ParseSimOptions(int argc, char** argv, SimOptions& options, std::string& error);
const char* SimUsage();

}  // namespace devbench::sim
