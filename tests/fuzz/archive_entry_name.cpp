// The containment check of the offline package's entry names, for any name bytes: an entry is
// refused, or it is unpacked inside the unpacking folder.
#include <cstddef>
#include <cstdint>

#include "offline/package_archive.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace devbench;
  static const std::filesystem::path kFolder = "/var/lib/devbench/download";
  const std::string name(reinterpret_cast<const char*>(data), size);
  const std::optional<UnpackTarget> target = PlanUnpackTarget(kFolder, name);
  if (target) {
    fuzz::Require(fuzz::LiesInside(target->path, kFolder),
                  "an archive entry is unpacked inside the unpacking folder");
  }
  return 0;
}
