#pragma once

#include <cstddef>
#include <cstdint>

namespace devbench {

// Where a long step stands: files done of the files it handles, and bytes done of the bytes it
// handles. A total of 0 means not known (a download whose sizes nobody told us).
struct ProgressCount {
  std::size_t filesDone = 0;
  std::size_t filesTotal = 0;
  std::uint64_t bytesDone = 0;
  std::uint64_t bytesTotal = 0;
};

}  // namespace devbench
