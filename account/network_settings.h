#pragma once

#include "account/http_request.h"
#include "config/config_values.h"

namespace devbench {

// [NETWORK] proxy and ca_file as every request uses them. Read from the configuration for each
// request, so a change by devbench-cli reaches the tray program's next check.
NetworkSettings ConfiguredNetwork(const ConfigValues& values);

}  // namespace devbench
