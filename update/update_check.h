#pragma once

#include <string>

#include "config/config_values.h"
#include "update/update_context.h"
#include "update/update_environment.h"

namespace devbench {

// The version a check asks about: the installed one, or for a first installation the one picked
// in the version list (0 "2.0.0.0", 1 "3.0.0.0", anything else "2.0.0.0").
std::string ChooseSdkVersion(const std::string& installedVersion, int pickedIndex);

// Reads the check answer into the context and decides: ResultNewVersion when an update is to be
// offered, ResultOk when the installation is current, a failure code otherwise.
ResultCode ParseCheckAnswer(const std::string& answer, const ConfigValues& config,
                            UpdateContext& context);

// Asks the update service about context.chosenSdkVersion; stores the result in
// context.checkResult and sends CheckFinished to the window.
void CheckForUpdate(const UpdateEnvironment& env, UpdateContext& context);

}  // namespace devbench
