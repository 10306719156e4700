#pragma once

#include <string>

namespace devbench::platform {

// The runtime service's install folder: key InstallDir in section [vq] of tarnvale/vq.conf, the
// first such file along $XDG_CONFIG_DIRS (default /etc/xdg). Empty when none is recorded.
std::string ReadVqInstallDirSetting();

}  // namespace devbench::platform
