/*
 * Picks the request time limit: a configured value below one is replaced by a default-constructed
 * ConfigValues' value.
 */
#include "account/answer_deadline.h"

namespace devbench {

std::chrono::seconds AnswerDeadline(const ConfigValues& values) {
  const std::int32_t seconds = values.request_timeout_seconds >= 1
                                   ? values.request_timeout_seconds
                                   : ConfigValues{}.request_timeout_seconds;
  return std::chrono::seconds(seconds);
}

}  // namespace devbench
