/*
 * Reports the CURL_CA_BUNDLE variable; unset gives an empty string.
 */
#include "platform/overrides.h"

#include <cstdlib>

namespace devbench::platform {

std::string CaBundleFile() {
  const char* file = std::getenv("CURL_CA_BUNDLE");
  return file ? file : "";
}

}  // namespace devbench::platform
