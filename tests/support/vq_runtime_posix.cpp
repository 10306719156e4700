/*
 * Writes <xdgConfigDir>/tarnvale/vq.conf, truncating any earlier file; an empty installDir leaves
 * it empty, otherwise a [vq] section holds InstallDir.
 */
#include <fstream>

#include "tests/support/vq_runtime.h"

namespace devbench::test {

void RecordVqRuntime(const std::filesystem::path& xdgConfigDir,
                     const std::filesystem::path& installDir) {
  std::filesystem::create_directories(xdgConfigDir / "tarnvale");
  std::ofstream(xdgConfigDir / "tarnvale" / "vq.conf", std::ios::trunc)
      << (installDir.empty() ? "" : "[vq]\nInstallDir=" + installDir.string() + "\n");
}

}  // namespace devbench::test
