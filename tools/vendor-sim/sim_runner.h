#pragma once

#include "tools/vendor-sim/sim_options.h"

namespace devbench::sim {

// Serves until SIGTERM or SIGINT; returns the process exit code. On start it writes into the
// state folder ca.pem, requests.jsonl and, last, the ports file.
int RunServer(const ServeOptions& options);

}  // namespace devbench::sim
