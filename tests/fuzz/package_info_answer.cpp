// The update service's answer about the offline package.
#include <cstddef>
#include <cstdint>

#include "offline/package_info.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace devbench;
  std::string answer;
  if (!fuzz::AsAnswer(data, size, answer)) return 0;
  // Sentinel values: a changed one after a refusal shows that the parser wrote partial results.
  PackageInfo info{"old-uri", "old-digest"};
  if (ParsePackageInfo(answer, info) != ResultOk) {
    // Accepted answers are not checked further here.
    fuzz::Require(info.uri == "old-uri" && info.digest == "old-digest",
                  "a failed package answer leaves the package info");
  }
  return 0;
}
