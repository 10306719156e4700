#pragma once

#include <string>

namespace devbench {

// Where the VQ runtime service is installed, as its installer recorded it; empty when it is not
// recorded.
std::string ReadVqInstallDir();

// True when an install folder is recorded and something exists there; a recorded folder that was
// deleted since counts as not installed.
bool IsVqInstalled();

}  // namespace devbench
