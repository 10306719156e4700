#include "tests/support/small_disk.h"

namespace devbench::test {

// Windows has no file system of a chosen size to mount without an administrator's disk image:
// the full-disk cases are Linux's.
SmallDisk::SmallDisk(const std::filesystem::path& folder, std::uint64_t) : folder_(folder) {}

SmallDisk::~SmallDisk() = default;

void SmallDisk::Fill() const {}

}  // namespace devbench::test
