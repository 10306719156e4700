// The path composition of a manifest entry, for any path and name bytes and for installation
// folders of several shapes: it is refused, or it lies inside its folder.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_support.h"
#include "update/entry_path.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace devbench;
  static const std::filesystem::path kFolders[] = {"/opt/sdk", "/opt/sdk/",  "/",
                                                   "sdk",      "./a/../sdk", "/opt/./sdk//x/.."};
  FuzzedDataProvider input(data, size);
  const std::filesystem::path& base = input.PickValueInArray(kFolders);
  const std::string path = input.ConsumeRandomLengthString();
  const std::string name = input.ConsumeRemainingBytesAsString();
  const std::optional<std::filesystem::path> composed = ComposeEntryPath(base, path, name);
  if (composed) {
    fuzz::Require(fuzz::LiesInside(*composed, base.lexically_normal()),
                  "a composed path lies inside its folder");
  }
  return 0;
}
