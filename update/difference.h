#pragma once

#include "update/update_context.h"
#include "update/update_environment.h"

namespace devbench {

// Merges context.cloudFiles into context.files: installed entries become unchanged, changed or
// stay local only; new entries are appended in the new manifest's order.
ResultCode CompareManifests(const UpdateEnvironment& env, UpdateContext& context);

// The list of needed files as the update service wants it (context.diffJson).
ResultCode BuildDifferenceDescription(const UpdateEnvironment& env, UpdateContext& context);
// The same description without the step line and the token request, for tests and tools.
std::string DifferenceDescriptionJson(const UpdateContext& context, const std::string& token);

// Sends the description and keeps the answer in context.uriReply.
ResultCode UploadDifference(const UpdateEnvironment& env, UpdateContext& context);

// Gives every needed entry its download address from context.uriReply.
ResultCode ParseDownloadUris(const UpdateEnvironment& env, UpdateContext& context);

}  // namespace devbench
