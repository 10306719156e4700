#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "update/update_context.h"
#include "update/update_environment.h"

namespace devbench {

// One `devbench-cli mirror sync`: the newest build of a version line fetched into a team
// mirror's folder (see mirror_layout.h), for every devbench of the team to take from there.
struct MirrorSyncTask {
  std::filesystem::path folder;
  std::string sdkVersion = "2.0.0.0";  // the version a first installation would ask about
  int keep = 2;                        // builds whose objects stay, the new one among them
  // The check, the fetching and the result (updateResult, updateFailText).
  UpdateContext context;
  std::size_t files = 0;    // distinct files (digests) of the build
  std::size_t fetched = 0;  // of those, fetched now; the others were there already
  std::vector<std::string> removedBuilds;
  std::size_t removedObjects = 0;
};

// Asks the vendor for the newest build as a first installation would, so that every file gets
// an address, and fetches each file whose digest the mirror lacks (in parallel, continuing what
// an earlier sync left unfinished, each checked before it takes the name of its digest). Then
// stores the build's manifest as the vendor gave it, and only then removes what the builds it
// does not keep alone need. Reports through env.window and ends with UpdateFinished.
void RunMirrorSync(const UpdateEnvironment& env, MirrorSyncTask& task);

}  // namespace devbench
