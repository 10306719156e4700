// The new manifest, as the update reads the check answer's "data": every entry's installation and
// download path is composed, and either the manifest is refused or each lies inside its folder.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/update_fixture.h"
#include "update/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace devbench;
  const fuzz::UpdateFixture& fixture = fuzz::UpdateFixture::Instance();
  UpdateContext context;
  if (!fuzz::AsAnswer(data, size, context.dataJson)) return 0;
  context.tempDir = fixture.DownloadFolder();
  if (ReadCloudManifest(fixture.Env(), context) != ResultOk) {
    fuzz::Require(context.cloudFiles.empty(), "a refused manifest lists no file");
    return 0;
  }
  for (const FileEntry& entry : context.cloudFiles) {
    fuzz::Require(fuzz::LiesInside(entry.installPath, fixture.InstallFolder()),
                  "an installation path lies inside the installation folder");
    fuzz::Require(fuzz::LiesInside(entry.tempPath, fixture.DownloadFolder()),
                  "a download path lies inside the download folder");
  }
  return 0;
}
