#pragma once

#include <string>

#include "update/update_context.h"
#include "update/update_environment.h"

namespace devbench {

// Read after both manifests and before they are compared: true when the new manifest is the
// installed build (the same version, and every damaged file with the digest it has installed),
// so the damaged files can be fetched again without installing anything else.
bool OffersInstalledBuild(const UpdateContext& context, const std::string& installedVersion);

// After the comparison: every damaged file the new build still has is fetched and copied, even
// when its digest did not change. Without damaged files nothing changes.
ResultCode MarkDamagedFiles(const UpdateEnvironment& env, UpdateContext& context);

// The same, and every other file is left as it is: nothing new is fetched, nothing deleted.
ResultCode KeepOnlyDamagedFiles(const UpdateEnvironment& env, UpdateContext& context);

// The last step of a repair, after its copy: what the copy kept of the damaged files is dropped,
// and the build kept before stays the previous build.
ResultCode DropReplacedDamagedFiles(const UpdateEnvironment& env, UpdateContext& context);

}  // namespace devbench
