#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/vendor_sim_process.h"

namespace devbench::test {

// A program run to its end, with what it printed on standard output and error together.
struct CapturedRun {
  int code;
  std::string output;
};

inline CapturedRun RunCaptured(const std::vector<std::string>& argv,
                               const std::vector<std::string>& extra_env = {}) {
  const TempDir dir;
  const int code = RunProgram(argv, dir / "output.txt", extra_env);
  return {code, ReadFileBytes(dir / "output.txt")};
}

}  // namespace devbench::test
