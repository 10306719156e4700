#pragma once

#include "update/update_context.h"
#include "update/update_environment.h"

namespace devbench {

// [DOWNLOAD] connections within what any link can use.
int DownloadConnections(const ConfigValues& config);

// Fetches every needed file into the download folder, over as many connections at once as the
// configuration allows, reusing copies that are already there with the right digest and
// continuing files an earlier attempt left unfinished. Starts no new file after the first
// failure.
ResultCode DownloadFiles(const UpdateEnvironment& env, UpdateContext& context);

// Checks every needed file in the download folder against its digest.
ResultCode VerifyDownloads(const UpdateEnvironment& env, UpdateContext& context);

}  // namespace devbench
