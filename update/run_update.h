#pragma once

#include <span>

#include "update/update_context.h"
#include "update/update_environment.h"

namespace devbench {

// One step of an update and how the update treats it.
struct UpdateStep {
  ResultCode (*run)(const UpdateEnvironment&, UpdateContext&);
  bool resultCounts;      // the comparison never fails
  bool cancellableAfter;  // from the copy on, the update runs to its end
};

// The steps of an update in order: both manifests, the comparison, the damaged files a repair
// adds, the difference, the download and its verification, the uninstaller, the copy, the stored
// manifest, the marked files and the setup, and the self-update hand-over.
std::span<const UpdateStep> UpdateSteps();

// Runs `steps` in order until one fails or the update is cancelled between two of them; the
// download folder is made before the new manifest is read. The caller holds the update lock.
ResultCode RunUpdateSteps(const UpdateEnvironment& env, UpdateContext& context,
                          std::span<const UpdateStep> steps);

// The whole update on the worker thread that owns `context`. Refused at once while another
// update or import runs. Cancellation is honoured between steps until copying begins. Stores the
// result and sends UpdateFinished.
void RunUpdate(const UpdateEnvironment& env, UpdateContext& context);

}  // namespace devbench
