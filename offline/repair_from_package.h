#pragma once

#include <filesystem>

#include "update/repair_installation.h"

namespace devbench {

// The repair with the damaged files taken from an offline package instead of the update
// service. The package must hold the installed build (the same version, and every damaged file
// with its installed digest); any other is refused. Nothing but the damaged files is unpacked,
// into the download folder, and they are verified and copied as an update copies them.
void RunRepairFromPackage(const UpdateEnvironment& env, RepairTask& task,
                          const VerifyListener& listener, const std::filesystem::path& package);

}  // namespace devbench
