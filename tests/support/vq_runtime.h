#pragma once

#include <filesystem>

namespace devbench::test {

// Records where the SDK's runtime is installed, as the system keeps it for the engine to read:
// on Linux vq.conf below `xdgConfigDir` (the folder the test names in XDG_CONFIG_DIRS), on
// Windows the registry value (of the Wine prefix the tests run in). An empty `installDir` means
// the runtime is not installed.
void RecordVqRuntime(const std::filesystem::path& xdgConfigDir,
                     const std::filesystem::path& installDir);

}  // namespace devbench::test
