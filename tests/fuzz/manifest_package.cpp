// The manifest of an unpacked offline package, read from the download folder as the import reads
// it: either it is refused or every entry's paths lie inside the installation and download folder.
#include <cstddef>
#include <cstdint>

#include "offline/import_manifest.h"
#include "platform/path_text.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/update_fixture.h"
#include "tests/support/temp_dir.h"
#include "update/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace devbench;
  const fuzz::UpdateFixture& fixture = fuzz::UpdateFixture::Instance();
  test::WriteFileBytes(fixture.DownloadFolder() / kManifestFileName,
                       std::string(reinterpret_cast<const char*>(data), size));
  OfflineImportTask task(fixture.DownloadFolder() / "package.zip",
                         platform::PathToUtf8(fixture.InstallFolder()));
  task.context.tempDir = fixture.DownloadFolder();
  if (ReadPackageManifest(fixture.Env(), task) != ResultOk) return 0;
  for (const FileEntry& entry : task.context.files) {
    fuzz::Require(fuzz::LiesInside(entry.installPath, fixture.InstallFolder()),
                  "an installation path lies inside the installation folder");
    fuzz::Require(fuzz::LiesInside(entry.tempPath, fixture.DownloadFolder()),
                  "a download path lies inside the download folder");
  }
  return 0;
}
