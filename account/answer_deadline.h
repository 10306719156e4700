#pragma once

#include <chrono>

#include "config/config_values.h"

namespace devbench {

// How long one exchange with a small answer (sign-in, developer info, update check, download
// addresses, package information) may last in all: the configured seconds, or the built-in
// value for a setting below one second, which would otherwise end every request at once.
std::chrono::seconds AnswerDeadline(const ConfigValues& values);

}  // namespace devbench
