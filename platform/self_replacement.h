#pragma once

namespace devbench::platform {

// Whether this program is the devbench.exe of the SDK's tool/devbench folder and is replaced,
// with the rest of that folder, only by devbench_updater.exe once it has ended: true on Windows.
// On Linux the running program is the one its package installed; the files of that folder are
// the Windows edition's, and an update or an import places them like any other file.
bool ReplacedThroughUpdater();

}  // namespace devbench::platform
