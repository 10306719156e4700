#pragma once

#include <cstdint>
#include <string>

#include "config/config_values.h"
#include "util/result_code.h"

namespace devbench {

// The token endpoint's answer. On success sets the two tokens and the end time, which lies 30
// minutes before the lifetime the service granted; on any failure leaves `target` as it was.
ResultCode ParseTokenAnswer(const std::string& body, std::int64_t now, DeveloperIdentity& target);

// The developer-info answer. On success sets target.id: trial accounts share one fixed
// identifier, everybody else gets the 64-bit devId as 16 upper-case hexadecimal digits.
ResultCode ParseDeveloperInfoAnswer(const std::string& body, DeveloperIdentity& target);

}  // namespace devbench
