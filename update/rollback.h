#pragma once

#include "update/update_context.h"
#include "update/update_environment.h"

namespace devbench {

// Brings back the build the last update replaced (see kept_build.h), as an update installs a new
// one, once no other update, import or rollback runs: the installed build's uninstaller runs, the
// files that differ are copied from the kept build while the installed ones are kept in turn (so
// the same command goes forward again), the kept manifest becomes the installed one with the
// kept build's sdk_version, developer_id and force_update, and the marked files and the SDK setup
// run. A kept build with a file missing or not matching its manifest's digest is refused with the
// list of those files, before anything changes. Nothing stops it once it runs. The result is in
// context.updateResult and goes to env.window as UpdateFinished, as an update's does.
void RunRollback(const UpdateEnvironment& env, UpdateContext& context);

}  // namespace devbench
