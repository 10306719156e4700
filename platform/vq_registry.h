#pragma once

#include <string>

namespace devbench::platform {

// The runtime service's install folder, empty when none is recorded. Windows: the value
// "InstallDir" of HKLM\Software\tarnvale\vq in the registry's 32-bit view, where the
// runtime's installer records it. Linux: key InstallDir in section [vq] of tarnvale/vq.conf, the
// first such file along $XDG_CONFIG_DIRS (default /etc/xdg).
std::string ReadVqInstallDirSetting();

}  // namespace devbench::platform
