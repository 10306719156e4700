#pragma once

#include "update/update_context.h"
#include "update/update_environment.h"

namespace devbench {

// The whole update on the worker thread that owns `context`: both manifests, the difference,
// the download and its verification, the uninstaller, the copy, the stored manifest, the marked
// files and the setup, and the self-update hand-over. Refused at once while another update or
// import runs. Cancellation is honoured between steps until copying begins. Stores the result
// and sends UpdateFinished.
void RunUpdate(const UpdateEnvironment& env, UpdateContext& context);

}  // namespace devbench
