#pragma once

#include "platform/shared_folders.h"

namespace devbench::test {

// A standing as the decisions take it: owned by `owner`, with what the user running us and any
// other account may do there.
inline platform::Standing Owned(platform::Standing::Owner owner,
                                platform::Standing::Rights user = {},
                                platform::Standing::Rights others = {}) {
  platform::Standing standing;
  standing.owner = owner;
  standing.user = user;
  standing.others = others;
  return standing;
}

}  // namespace devbench::test
