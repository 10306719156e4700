// The installed manifest, read from the installation folder as the update's first step reads it:
// either it is refused or every entry's path lies inside the installation folder.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/update_fixture.h"
#include "tests/support/temp_dir.h"
#include "update/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace devbench;
  const fuzz::UpdateFixture& fixture = fuzz::UpdateFixture::Instance();
  test::WriteFileBytes(fixture.InstallFolder() / kManifestFileName,
                       std::string(reinterpret_cast<const char*>(data), size));
  UpdateContext context;
  if (ReadLocalManifest(fixture.Env(), context) != ResultOk) {
    fuzz::Require(context.files.empty(), "a refused manifest lists no file");
    return 0;
  }
  for (const FileEntry& entry : context.files) {
    fuzz::Require(fuzz::LiesInside(entry.installPath, fixture.InstallFolder()),
                  "an installation path lies inside the installation folder");
  }
  return 0;
}
