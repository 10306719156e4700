/*
 * Parses the command line and runs one mode: print usage, serve, generate a synthetic SDK, or
 * write the demo catalog.
 */
#include <cstdio>
#include <string>

#include "tools/vendor-sim/demo_catalog.h"
#include "tools/vendor-sim/generator.h"
#include "tools/vendor-sim/sim_options.h"
#include "tools/vendor-sim/sim_runner.h"

int main(int argc, char** argv) {
  using devbench::sim::SimOptions;
  SimOptions options;
  std::string error;
  if (!devbench::sim::ParseSimOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "devbench-vendor-sim: %s\n%s", error.c_str(), devbench::sim::SimUsage());
    // Exit status 2 marks bad arguments and comes with the usage text; 1 below marks a failed
    // generate or demo run.
    return 2;
  }
  switch (options.mode) {
    case SimOptions::Mode::kHelp:
      std::fputs(devbench::sim::SimUsage(), stdout);
      return 0;
    case SimOptions::Mode::kServe:
      return devbench::sim::RunServer(options.serve);
    case SimOptions::Mode::kGenerate:
      if (devbench::sim::GenerateSyntheticSdk(options.generate, error)) return 0;
      break;
    case SimOptions::Mode::kDemo:
      // The demo catalog goes to the same output folder option that generation uses.
      if (devbench::sim::WriteDemoCatalog(options.generate.out, {}, error)) return 0;
      break;
  }
  std::fprintf(stderr, "devbench-vendor-sim: %s\n", error.c_str());
  return 1;
}
