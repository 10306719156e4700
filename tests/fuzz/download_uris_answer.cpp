// The download addresses the update service returns for the difference list.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/update_fixture.h"
#include "update/difference.h"

namespace {

// All three entries share the "bin" folder and differ only in name, hash and state.
devbench::FileEntry Entry(const char* name, const char* hash, devbench::FileState state) {
  devbench::FileEntry entry;
  entry.path = "bin";
  entry.name = name;
  entry.hash = hash;
  entry.state = state;
  return entry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace devbench;
  UpdateContext context;
  if (!fuzz::AsAnswer(data, size, context.uriReply)) return 0;
  // A new, a changed and an unchanged file, so each answer is checked against entries that need a
  // download and one that may not.
  context.files = {Entry("one.dll", "aa", FileState::New),
                   Entry("two.dll", "bb", FileState::Changed),
                   Entry("same.dll", "cc", FileState::Unchanged)};
  // The shared fixture supplies the environment; context.uriReply holds the fuzzed answer.
  if (ParseDownloadUris(fuzz::UpdateFixture::Instance().Env(), context) == ResultOk) {
    for (const FileEntry& entry : context.files) {
      fuzz::Require(!entry.NeedsDownload() || !entry.uri.empty(),
                    "success means every needed file has an address");
    }
  } else {
    // Any refusal must leave a reason in updateFailText.
    fuzz::Require(!context.updateFailText.empty(), "a refused answer says why");
  }
  return 0;
}
